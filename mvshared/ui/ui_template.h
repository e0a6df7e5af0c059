// interface templates: marked-up text with numbered placeholders and the manager that loads the template files
#pragma once
#include "mvcore/units/unit_declare.h"

namespace morva {
namespace ui {

// A template: marked-up text with placeholders "%0", "%1", ... that a widget fills with
// its own values, separated by "|".
class common_template_u : public unit_t {
    MV_UNIT_CLASS(common_template_u, unit_t)
public:
    string_dyn_t<> name;
    float width = 3.37e38f;
    float height = 3.37e38f;

    // out becomes templ with every placeholder whose index has a value replaced by that
    // value. A placeholder is "%" and all the digits that follow it, so "%1" never eats
    // the start of "%10"; placeholders without a value stay as they are, and text
    // brought in by a value is not searched again.
    bool template_format(mstring_t* out, const string& templ, const string& values);
    // Appends the tokens of values split at "|": an empty value gives one empty token, a
    // value ending in "|" no trailing empty one.
    static void tokenize_value(array_dyn_t<string_dyn_t<>>* tokens, const string& values);
};

// The one template manager unit, named "ui.template.manager": the templates of the five
// widget kinds, loaded from their files.
class template_manager_u : public unit_t {
    MV_UNIT_CLASS_CORE(template_manager_u, unit_t)
public:
    static const string manager_name;
    enum kind_t { TEXT, BUTTON, FRAME, SLIDER, INPUT_LINE, KIND_COUNT };

    explicit template_manager_u(unit_system_t* system);
    ~template_manager_u() override;
    void destroy() override;

    // Loads "/ui/template/<kind>.vkt" for each kind; every failure is reported with its
    // file and the others still load. Always true.
    bool load_ui_templates();
    // Keeps the template units among a file's roots in the kind's array.
    void keep_templates(kind_t kind, array_t<owner_ptr_t<>>& roots);

    owner_array_t<common_template_u> templates[KIND_COUNT];
    static template_manager_u* instance();
};

}  // namespace ui
}  // namespace morva
