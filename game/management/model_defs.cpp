// model definitions: railing.def, model.def, sign.def with its random signs, tr_light.def and mover.def
#include "game/management/resource_server.h"
#include "game/management/world_def_file.h"
#include "game/management/world_def_resources.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Fills five record arrays of resource_server_u from definition files. Each load function opens
// its file through a names constant, goes on only when the block was found, and hands
// read_def_records the target array, the entry count, a numbered key pattern, the '|' separator
// and a reader. The reader gets one record with the split fields of its entry and writes what the
// entry supplies, so the rest of the record keeps what it held. Signs need one more pass, which
// fills random_signs after their records have been read.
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

// Field counts of a complete entry, used to decide on the report and to word it. The readers still
// test the count before each optional field, so a short entry is read as far as it goes.
constexpr unsigned SIGN_FIELDS = 7;
constexpr unsigned TR_LIGHT_FIELDS = 3;
constexpr unsigned MOVER_FIELDS = 3;

void report_short_entry(const char* what, const def_record_entry_t& entry, unsigned expected)
{
    // Reports only; the caller carries on with the entry. A sign with 4 fields is announced as
    // having 4 of 7.
    error("[game] %s '%s' defined in file '%s' has %u of %u attribute fields; the missing ones keep their defaults.",
          what, entry.key, entry.file.path(), entry.fields.count(), expected);
}

// The sign fields in their order: kind, the two flags, the decal material, the decal's
// half extents and offset, the model with its collision and look.
void read_sign(sign_def_t& sign, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    const unsigned n = fields.count();
    if (n < SIGN_FIELDS)
        report_short_entry("Sign", entry, SIGN_FIELDS);
    // Each field has its own count test, so an entry of 3 fields sets kind and both flags and
    // leaves material, extents, offset and model untouched.
    if (n > 0)
        sign.kind = fields.integer(0);
    if (n > 1)
        sign.flag_a = fields.flag(1);
    if (n > 2)
        sign.flag_b = fields.flag(2);
    if (n > 3 && !fields.is_none(3)) {
        // The decal name is used as written: no folder, no extension.
        const text_view_t decal = fields.trimmed(3);
        // The view carries a length, so the name is printed with an explicit precision. A field
        // "stop" gives "/material/decal/stop.mat"; if the path cannot be built, the material stays
        // as it was.
        string_dyn_t<> path;
        if (path.printf("/material/decal/%.*s.mat", int(decal.length), decal.data))
            sign.material = def_material(view_of(path.c_str()));
    }
    if (n > 4 && !fields.is_none(4)) {
        def_fields_t parts;
        parts.split(fields.trimmed(4), '-');
        // At most three extents are taken: "2-1-0.5" gives 2, 1 and 0.5, while "2-1" leaves
        // dims[2] alone. Since '-' separates the numbers, it cannot serve as a minus sign here.
        for (unsigned k = 0; k < 3 && k < parts.count(); ++k)
            sign.dims[k] = parts.real(k);
    }
    if (n > 5 && !fields.is_none(5)) {
        // Sideways and forward: the height stays 0.
        def_fields_t parts;
        parts.split(fields.trimmed(5), '-');
        // "0.3-1.2" gives x 0.3 and z 1.2; a single number sets x only.
        if (parts.count() > 0)
            sign.offset.x = parts.real(0);
        if (parts.count() > 1)
            sign.offset.z = parts.real(1);
    }
    if (n > 6) {
        def_fields_t parts;
        parts.split(fields.trimmed(6), '-');
        // The part before the first '-' names both the model and its collision, so the model name
        // itself cannot contain a '-'.
        const text_view_t model = parts.trimmed(0);
        sign.model = def_model_desc(model);
        sign.collision = def_model_coll(model, true);
        // The look is read from exactly two parts: "stop-2" gives look 2, while "stop" alone or a
        // field of three parts leaves it untouched.
        if (parts.count() == 2)
            sign.look = parts.integer(1);
    }
}

// Railing entries: the model, then a value.
void read_railing(railing_def_t& railing, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    if (fields.count() == 0)
        return;
    railing.model = def_model_desc(fields.trimmed(0));
    // Only an entry of exactly two fields sets the value; with one field, or with three, the model
    // is set and the value stays.
    if (fields.count() == 2)
        railing.value = fields.integer(1);
}

// Model entries: the flag, the model, a value.
void read_model(model_def_t& model, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    if (fields.count() == 0)
        return;
    model.flags = fields.flag(0) ? 1 : 0;
    if (fields.count() > 1)
        model.model = def_model_desc(fields.trimmed(1));
    // Needs exactly three fields. Two fields set the flag and the model; a fourth field also
    // leaves the value untouched.
    if (fields.count() == 3)
        model.value = fields.integer(2);
}

// Traffic light entries: the name, the flag, then the models of its states joined by '-',
// each with its collision.
void read_tr_light(tr_light_def_t& light, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    // A short entry is reported but still used: with two fields the name and the flag are stored,
    // and the function returns before the models.
    if (fields.count() < TR_LIGHT_FIELDS)
        report_short_entry("Traffic light", entry, TR_LIGHT_FIELDS);
    if (fields.count() > 0)
        fields.copy_trimmed(0, &light.name);
    if (fields.count() > 1)
        light.flags = fields.flag(1);
    if (fields.count() < 3)
        return;
    def_fields_t parts;
    // The field is split untrimmed, because each part is trimmed on its own below; that also takes
    // care of blanks around the '-'.
    parts.split(fields.raw(2), '-');
    if (parts.count() < TR_LIGHT_MODELS)
        error("[game] Traffic light '%s' defined in file '%s' names %u of %u models; the others stay empty.",
              entry.key, entry.file.path(), parts.count(), TR_LIGHT_MODELS);
    // Every collision is asked for, whether its file exists or not.
    for (unsigned k = 0; k < TR_LIGHT_MODELS && k < parts.count(); ++k) {
        // Model and collision share the index k, so both belong to the same state. Parts beyond
        // TR_LIGHT_MODELS are ignored.
        light.models[k] = def_model_desc(parts.trimmed(k));
        light.collisions[k] = def_model_coll(parts.trimmed(k), false);
    }
}

// Mover entries: the model with its collision, the animation and the sound ("-" for none).
void read_mover(mover_def_t& mover, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    if (fields.count() == 0)
        return;
    // One or two fields are reported and then read as far as they go; an entry with no fields has
    // already been left without a report.
    if (fields.count() < MOVER_FIELDS)
        report_short_entry("Mover", entry, MOVER_FIELDS);
    mover.model = def_model_desc(fields.trimmed(0));
    mover.collision = def_model_coll(fields.trimmed(0), true);
    if (fields.count() > 1 && !fields.is_none(1))
        mover.animation = def_model_anim(fields.trimmed(1));
    if (fields.count() > 2 && !fields.is_none(2))
        fields.copy_trimmed(2, &mover.sound);
}

}  // namespace

void resource_server_u::load_railings()
{
    const world_def_file_t file(RAILING_FILE);
    // Without the block, railings keeps what it held. The count is read as signed here and as
    // unsigned for the other four lists.
    if (file.block())
        read_def_records(railings, file.count_signed("model_count"), file, "railings", "model%u", '|', read_railing);
}

void resource_server_u::load_models()
{
    const world_def_file_t file(MODEL_FILE);
    // The key pattern is the same as for railings; the file and its block keep the two sets of
    // entries apart.
    if (file.block())
        read_def_records(models, file.count_unsigned("model_count"), file, "models", "model%u", '|', read_model);
}

void resource_server_u::load_signs()
{
    const world_def_file_t file(SIGN_FILE);
    // The random signs are touched only after the sign records were read; on either failure here
    // random_signs keeps its former content.
    if (!file.block() ||
        !read_def_records(signs, file.count_unsigned("sign_count"), file, "signs", "sign%u", '|', read_sign))
        return;

    // Emptied before the split, so a list that is too long leaves no random signs rather than old
    // ones.
    random_signs.clear();
    def_fields_t parts;
    if (!parts.split(trim_view(view_of(file.value("random_signs"))), '-')) {
        error("[game] The entry 'random_signs' of the definition file '%s' names too many signs; none are kept.",
              file.path());
        return;
    }
    for (unsigned k = 0; k < parts.count(); ++k) {
        // The list is kept whole or not at all: a failed append also drops the numbers already
        // added. "3-7-12" appends 3, 7 and 12, which are indices for get_sign_def; that answers
        // null for an index outside signs.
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
    if (file.block())
        read_def_records(tr_lights, file.count_unsigned("tr_light_count"), file, "traffic lights", "tr_light%u", '|',
                         read_tr_light);
}

void resource_server_u::load_movers()
{
    const world_def_file_t file(MOVER_FILE);
    if (file.block())
        read_def_records(movers, file.count_unsigned("mover_count"), file, "movers", "mover%u", '|', read_mover);
}

}  // namespace morva
