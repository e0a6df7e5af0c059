// voice-overs: spoken lines with their subtitles, grouped in tables, and the random pick of one to play
#include "game/management/voice_overs.h"

#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

const unit_attr_t<UA_OWNED> line_domain = {{&voice_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> table_domain = {{&voice_table_u::unit_descriptor, 0}};

// A plain sound at the effects volume.
constexpr uint32_t VOICE_SOUND_FLAGS = 0;
// Voices above this one are female voices, numbered from 1.
constexpr unsigned LAST_MALE_VOICE = 2;

}  // namespace

MV_UNIT_DEFINE(voice_data_u,
               MV_ATTR(text, UA_TEXT, nullptr),
               MV_ATTR(snd, UA_TEXT, nullptr),
               MV_ATTR(len, UA_REAL, nullptr))

MV_UNIT_DEFINE(voice_table_u, MV_ATTR(table, UA_OWNED_ARRAY, &line_domain))

MV_UNIT_DEFINE(voice_overs_u, MV_ATTR(voice_tables, UA_OWNED_ARRAY, &table_domain))

const string& voice_overs_u::play(float* length, unsigned table_index, unsigned voice)
{
    if (length)
        *length = 0.0f;
    if (table_index >= voice_tables.count()) {
        error("[game] There is no voice-over table %u (%u tables); nothing is said.", table_index,
              voice_tables.count());
        return string::EMPTY;
    }
    const voice_table_u* table = voice_tables.get(table_index);
    if (!table || table->table.is_empty()) {
        error("[game] The voice-over table %u holds no line; nothing is said.", table_index);
        return string::EMPTY;
    }
    const unsigned k = random.rand_u(table->table.count());
    const voice_data_u* line = table->table.get(k);
    if (!line) {
        error("[game] Line %u of the voice-over table %u is missing; nothing is said.", k, table_index);
        return string::EMPTY;
    }

    string_dyn_t<> path;
    const bool formed = voice > LAST_MALE_VOICE
                            ? path.printf("/sound/voice/female%u/%s", voice - LAST_MALE_VOICE, line->snd.c_str())
                            : path.printf("/sound/voice/male%u/%s", voice, line->snd.c_str());
    sound_u* sound = formed && _snd_create_oneshot ? _snd_create_oneshot(path, VOICE_SOUND_FLAGS, VOICE_SOUND_TAG)
                                                   : nullptr;
    // The host holds a one-shot sound until it has played; the hold here only covers
    // starting it.
    if (sound && sound->add_ref()) {
        sound->play();
        sound->release_ref();
    }
    if (length)
        *length = line->len;
    return line->text;
}

}  // namespace morva
