// material blending: one new material that blends two road or terrain materials through a mask
#include "game/segments/material_blend.h"

#include <cstring>

#include "mvcore/messages.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"

namespace morva {

// Builds a new material out of two existing ones, blended either through a mask texture or by
// vertex weight. Both builders hold the source records in use while reading them, create an empty
// material, look up an effect by name, then fill in texture slots and averaged colours. Textures
// are shared with the sources by reference count, not copied. An effect that cannot be had is
// reported, but the material is still returned.
const char* const DIF_SPEC_RFX = "/effect/kivq/dif_spec/kiv.dif_spec.rfx";
const char* const DIF_SPEC_WEIGHT_RFX = "/effect/kivq/dif_spec_weight/kiv.dif_spec.weight.rfx";

namespace {

constexpr const char* DIF_SPEC_MASK_FX = "kiv.dif_spec.mask.dif_spec.fx";
constexpr const char* DIF_SPEC_WEIGHT_MASK_FX = "kiv.dif_spec.weight.mask.dif_spec.weight.fx";
constexpr const char* WEIGHT_TWO_SETS_FX = "kiv.dif.weight.dif.tg0.tg1.fx";
constexpr const char* WEIGHT_ONE_SET_FX = "kiv.dif.weight.dif.tg1.fx";
constexpr unsigned BLEND_SLOT_UNDER = 0;
constexpr unsigned BLEND_SLOT_MASK = 1;
constexpr unsigned BLEND_SLOT_OVER = 2;

// A use of a material's record, held while it is read.
class material_use_t {
public:
    // m_item is set only once the data is really in use, so the destructor gives back exactly what
    // was taken.
    explicit material_use_t(material_u* unit)
    {
        c_item_t* item = unit ? unit->get_item() : nullptr;
        void* data = item ? item_use_data(item) : nullptr;
        if (!data)
            return;
        m_item = item;
        // An item too small to hold a material record yields null from get, yet its use is still
        // dropped at the end.
        if (item->data_size >= sizeof(material_t))
            m_record = static_cast<material_t*>(data);
    }
    ~material_use_t()
    {
        if (m_item)
            item_drop_data(m_item);
    }
    // A copy would drop the same use twice.
    material_use_t(const material_use_t&) = delete;
    material_use_t& operator=(const material_use_t&) = delete;

    const material_t* get() const { return m_record; }

private:
    c_item_t* m_item = nullptr;
    material_t* m_record = nullptr;
};

// The record must not be null. A missing effect or name becomes an empty string, so the result can
// go straight to strcmp.
const char* rfx_of(const material_t* record)
{
    const effect_u* effect = record->get_effect();
    const char* name = effect ? effect->get_rfx_name() : nullptr;
    return name ? name : "";
}

const char* path_of(material_u* unit)
{
    c_item_t* item = unit->get_item();
    return item ? item->get_name() : "";
}

// Stores a counted texture item in a slot.
void put_texture(material_t* record, unsigned slot, c_item_t* texture)
{
    // The new reference is taken before the old one is released, so storing the texture a slot
    // already holds cannot free it in between. A null texture, or one that refuses a reference,
    // leaves the slot empty.
    if (texture && !texture->add_ref())
        texture = nullptr;
    if (record->textures[slot])
        record->textures[slot]->release();
    record->textures[slot] = texture;
}

}  // namespace

resource_tie_t<material_u> create_transition_material(material_u* a, material_u* b, c_item_t* mask)
{
    // These two stay alive until the function returns, because ra and rb point into the data they
    // hold.
    const material_use_t use_a(a);
    const material_use_t use_b(b);
    const material_t* ra = use_a.get();
    const material_t* rb = use_b.get();
    if (!ra || !rb) {
        error("[segment] A transition material needs two materials with their data: %s and %s.",
              a ? path_of(a) : "(none)", b ? path_of(b) : "(none)");
        return {};
    }
    const char* rfx_a = rfx_of(ra);
    const char* rfx_b = rfx_of(rb);
    const char* effect_name = DIF_SPEC_MASK_FX;
    // Both materials must be of the same form. One weighted and one plain specular material fall
    // through to the error below, and the build goes on with the plain mask effect.
    if (strcmp(rfx_a, DIF_SPEC_WEIGHT_RFX) == 0 && strcmp(rfx_b, DIF_SPEC_WEIGHT_RFX) == 0) {
        effect_name = DIF_SPEC_WEIGHT_MASK_FX;
    } else if (strcmp(rfx_a, DIF_SPEC_RFX) != 0 || strcmp(rfx_b, DIF_SPEC_RFX) != 0) {
        error("Attempt to create transition between unsupported effects: %s (%s) and %s (%s).", rfx_a, path_of(a),
              rfx_b, path_of(b));
    }

    resource_tie_t<material_u> made = create_material();
    material_t* record = made ? made->get_material() : nullptr;
    if (!record)
        return {};
    effect_u* effect = r_effect_get(string(effect_name));
    if (!effect || !effect->is_alive())
        error("Can not create the effect '%s'", effect_name);
    else
        record->effect = effect;
    // Slot 0 falls back to a's texture so that it is not empty when only b lacks one; slot 2 has
    // no such fallback.
    put_texture(record, BLEND_SLOT_UNDER, rb->textures[0] ? rb->textures[0] : ra->textures[0]);
    put_texture(record, BLEND_SLOT_MASK, mask);
    put_texture(record, BLEND_SLOT_OVER, ra->textures[0]);
    // Each component is averaged, so ambient values 0.2 and 0.6 give 0.4.
    record->ambient = (ra->ambient + rb->ambient) * 0.5f;
    record->diffuse = (ra->diffuse + rb->diffuse) * 0.5f;
    record->specular = (ra->specular + rb->specular) * 0.5f;
    record->emission = (ra->emission + rb->emission) * 0.5f;
    record->shininess = (ra->shininess + rb->shininess) * 0.5f;
    return made;
}

// Unlike the masked form, this does not look at the sources' own effects, so any two materials
// with readable records are accepted.
resource_tie_t<material_u> create_weight_transition_material(material_u* a, material_u* b, bool two_sets)
{
    const material_use_t use_a(a);
    const material_use_t use_b(b);
    const material_t* ra = use_a.get();
    const material_t* rb = use_b.get();
    if (!ra || !rb) {
        error("[segment] A blend material needs two materials with their data: %s and %s.", a ? path_of(a) : "(none)",
              b ? path_of(b) : "(none)");
        return {};
    }
    const char* effect_name = two_sets ? WEIGHT_TWO_SETS_FX : WEIGHT_ONE_SET_FX;
    resource_tie_t<material_u> made = create_material();
    material_t* record = made ? made->get_material() : nullptr;
    if (!record)
        return {};
    effect_u* effect = r_effect_get(string(effect_name));
    if (!effect || !effect->is_alive())
        error("Can not create the effect '%s'", effect_name);
    else
        record->effect = effect;
    // The order is the reverse of the masked form: a goes into slot 0 and b into slot 1, with no
    // mask between them.
    put_texture(record, 0, ra->textures[0]);
    put_texture(record, 1, rb->textures[0] ? rb->textures[0] : ra->textures[0]);
    record->ambient = (ra->ambient + rb->ambient) * 0.5f;
    record->diffuse = (ra->diffuse + rb->diffuse) * 0.5f;
    // Specular is zeroed and not averaged, although shininess below still takes the mean.
    record->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    record->emission = (ra->emission + rb->emission) * 0.5f;
    record->shininess = (ra->shininess + rb->shininess) * 0.5f;
    return made;
}

}  // namespace morva
