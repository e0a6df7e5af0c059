// model definitions: railing.def, model.def, sign.def with its random signs, tr_light.def and mover.def
#include <cstdio>

#include "game/management/resource_server.h"
#include "game/management/world_def_file.h"
#include "game/management/world_def_resources.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

const world_def_names_t RAILING_FILE = {
    "/def/world/railing.def",
    "railings",
    "[game] Failed to read the railing definition file '%s'.",
    "[game] Railing definition file '%s' misses the 'railings' block.",
};

const world_def_names_t MODEL_FILE = {
    "/def/world/model.def",
    "models",
    "[game] Failed to read the model definition file '%s'.",
    "[game] Model definition file '%s' misses the 'models' block.",
};

const world_def_names_t SIGN_FILE = {
    "/def/world/sign.def",
    "signs",
    "[game] Failed to read the sign definition file '%s'.",
    "[game] Sign definition file '%s' misses the 'signs' block.",
};

const world_def_names_t TR_LIGHT_FILE = {
    "/def/world/tr_light.def",
    "tr_lights",
    "[game] Failed to read the traffic light definition file '%s'.",
    "[game] Traffic light definition file '%s' misses the 'tr_lights' block.",
};

const world_def_names_t MOVER_FILE = {
    "/def/world/mover.def",
    "movers",
    "[game] Failed to read the mover definition file '%s'.",
    "[game] Mover definition file '%s' misses the 'movers' block.",
};

constexpr unsigned SIGN_FIELDS = 7;
constexpr unsigned TR_LIGHT_FIELDS = 3;
constexpr unsigned MOVER_FIELDS = 3;

// Splits entry i of the file (key made from the format) into fields; the key is left in key.
bool split_entry(def_fields_t& fields, const world_def_file_t& file, const char* format, unsigned i, char (&key)[32],
                 char separator)
{
    snprintf(key, sizeof key, format, i);
    return fields.split_entry(file, key, file.value(key), separator);
}

void report_short_entry(const char* what, const char* key, const world_def_file_t& file, unsigned count,
                        unsigned expected)
{
    error("[game] %s '%s' defined in file '%s' has %u of %u attribute fields; the missing ones keep their defaults.",
          what, key, file.path(), count, expected);
}

// The sign fields in their order: kind, the two flags, the decal material, the decal's
// half extents and offset, the model with its collision and look.
void fill_sign(sign_def_t& sign, const def_fields_t& fields)
{
    const unsigned n = fields.count();
    if (n > 0)
        sign.kind = fields.integer(0);
    if (n > 1)
        sign.flag_a = fields.flag(1);
    if (n > 2)
        sign.flag_b = fields.flag(2);
    if (n > 3 && !fields.is_none(3)) {
        // The decal name is used as written: no folder, no extension.
        const text_view_t decal = fields.trimmed(3);
        string_dyn_t<> path;
        if (path.printf("/material/decal/%.*s.mat", int(decal.length), decal.data))
            sign.material = def_material(view_of(path.c_str()));
    }
    if (n > 4 && !fields.is_none(4)) {
        def_fields_t parts;
        parts.split(fields.trimmed(4), '-');
        for (unsigned k = 0; k < 3 && k < parts.count(); ++k)
            sign.dims[k] = parts.real(k);
    }
    if (n > 5 && !fields.is_none(5)) {
        // Sideways and forward: the height stays 0.
        def_fields_t parts;
        parts.split(fields.trimmed(5), '-');
        if (parts.count() > 0)
            sign.offset.x = parts.real(0);
        if (parts.count() > 1)
            sign.offset.z = parts.real(1);
    }
    if (n > 6) {
        def_fields_t parts;
        parts.split(fields.trimmed(6), '-');
        const text_view_t model = parts.trimmed(0);
        sign.model = def_model_desc(model);
        sign.collision = def_model_coll(model, true);
        if (parts.count() == 2)
            sign.look = parts.integer(1);
    }
}

}  // namespace

void resource_server_u::load_railings()
{
    const world_def_file_t file(RAILING_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_signed("model_count");
    if (!size_records(railings, count, file, "railings"))
        return;
    for (unsigned i = 0; i < count; ++i) {
        def_fields_t fields;
        char key[32];
        if (!split_entry(fields, file, "model%u", i, key, '|') || fields.count() == 0)
            continue;
        railing_def_t& railing = railings[i];
        railing.model = def_model_desc(fields.trimmed(0));
        if (fields.count() == 2)
            railing.value = fields.integer(1);
    }
}

void resource_server_u::load_models()
{
    const world_def_file_t file(MODEL_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_unsigned("model_count");
    if (!size_records(models, count, file, "models"))
        return;
    for (unsigned i = 0; i < count; ++i) {
        def_fields_t fields;
        char key[32];
        if (!split_entry(fields, file, "model%u", i, key, '|') || fields.count() == 0)
            continue;
        model_def_t& model = models[i];
        model.flags = fields.flag(0) ? 1 : 0;
        if (fields.count() > 1)
            model.model = def_model_desc(fields.trimmed(1));
        if (fields.count() == 3)
            model.value = fields.integer(2);
    }
}

void resource_server_u::load_signs()
{
    const world_def_file_t file(SIGN_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_unsigned("sign_count");
    if (!size_records(signs, count, file, "signs"))
        return;
    for (unsigned i = 0; i < count; ++i) {
        def_fields_t fields;
        char key[32];
        if (!split_entry(fields, file, "sign%u", i, key, '|'))
            continue;
        if (fields.count() < SIGN_FIELDS)
            report_short_entry("Sign", key, file, fields.count(), SIGN_FIELDS);
        fill_sign(signs[i], fields);
    }

    random_signs.clear();
    def_fields_t parts;
    if (!parts.split(trim_view(view_of(file.value("random_signs"))), '-')) {
        error("[game] The entry 'random_signs' of the definition file '%s' names too many signs; none are kept.",
              file.path());
        return;
    }
    for (unsigned k = 0; k < parts.count(); ++k) {
        if (!random_signs.append(uint32_t(parts.integer(k)))) {
            report_no_room(file, parts.count(), "random signs");
            random_signs.clear();
            return;
        }
    }
}

void resource_server_u::load_tr_lights()
{
    const world_def_file_t file(TR_LIGHT_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_unsigned("tr_light_count");
    if (!size_records(tr_lights, count, file, "traffic lights"))
        return;
    for (unsigned i = 0; i < count; ++i) {
        def_fields_t fields;
        char key[32];
        if (!split_entry(fields, file, "tr_light%u", i, key, '|'))
            continue;
        if (fields.count() < TR_LIGHT_FIELDS)
            report_short_entry("Traffic light", key, file, fields.count(), TR_LIGHT_FIELDS);
        tr_light_def_t& light = tr_lights[i];
        if (fields.count() > 0)
            fields.copy_trimmed(0, &light.name);
        if (fields.count() > 1)
            light.flags = fields.flag(1);
        if (fields.count() < 3)
            continue;
        def_fields_t parts;
        parts.split(fields.raw(2), '-');
        if (parts.count() < TR_LIGHT_MODELS)
            error("[game] Traffic light '%s' defined in file '%s' names %u of %u models; the others stay empty.", key,
                  file.path(), parts.count(), TR_LIGHT_MODELS);
        // Every collision is asked for, whether its file exists or not.
        for (unsigned k = 0; k < TR_LIGHT_MODELS && k < parts.count(); ++k) {
            light.models[k] = def_model_desc(parts.trimmed(k));
            light.collisions[k] = def_model_coll(parts.trimmed(k), false);
        }
    }
}

void resource_server_u::load_movers()
{
    const world_def_file_t file(MOVER_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_unsigned("mover_count");
    if (!size_records(movers, count, file, "movers"))
        return;
    for (unsigned i = 0; i < count; ++i) {
        def_fields_t fields;
        char key[32];
        if (!split_entry(fields, file, "mover%u", i, key, '|') || fields.count() == 0)
            continue;
        if (fields.count() < MOVER_FIELDS)
            report_short_entry("Mover", key, file, fields.count(), MOVER_FIELDS);
        mover_def_t& mover = movers[i];
        mover.model = def_model_desc(fields.trimmed(0));
        mover.collision = def_model_coll(fields.trimmed(0), true);
        if (fields.count() > 1 && !fields.is_none(1))
            mover.animation = def_model_anim(fields.trimmed(1));
        if (fields.count() > 2 && !fields.is_none(2))
            fields.copy_trimmed(2, &mover.sound);
    }
}

}  // namespace morva
