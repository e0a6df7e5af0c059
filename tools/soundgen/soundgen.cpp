// soundgen: makes the game's Ogg Vorbis sounds from a list of generated waveforms
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/datagen/gen_output.h"
#include "tools/soundgen/sound_source.h"

using namespace morva;
using namespace morva::soundgen;

// Reads the whole list, encodes every sound in memory, then makes the folders and commits the
// files. A bad list or a failed encoding therefore ends the run before any folder is made. Wrong
// usage exits with 2, other failures with 1.
int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: soundgen <sound list> <output folder>\n");
        return 2;
    }
    datagen::gen_source_t source("soundgen", argv[1]);
    std::vector<sound_t> sounds;
    if (!read_sounds(source, sounds))
        return 1;
    std::string out_folder = argv[2];
    // Each sound path starts with '/', so "out/" is cut to "out" and joins as "out/ui/a.ogg".
    while (out_folder.size() > 1 && out_folder.back() == '/')
        out_folder.pop_back();
    datagen::gen_output_t output("soundgen");
    std::vector<std::string> folders;
    for (const sound_t& sound : sounds) {
        datagen::bytes_t file;
        if (!encode_ogg(synthesize(sound), path_hash(sound.path), file)) {
            fprintf(stderr, "soundgen: %s:%u: the sound %s could not be encoded\n", source.path().c_str(), sound.line,
                    sound.path.c_str());
            return 1;
        }
        const std::string path = out_folder + sound.path;
        // The same folder may be listed many times; create_directories does not treat an existing
        // folder as an error.
        folders.push_back(std::filesystem::path(path).parent_path().string());
        output.add(path, std::move(file));
    }
    // Every sound is ready: the folders of the list are made, then the files renamed in.
    for (const std::string& folder : folders) {
        // With an error code passed in, a file system failure is reported here and not thrown.
        std::error_code failure;
        std::filesystem::create_directories(folder, failure);
        if (failure) {
            fprintf(stderr, "soundgen: %s: cannot be made: %s\n", folder.c_str(), failure.message().c_str());
            return 1;
        }
    }
    return output.commit() ? 0 : 1;
}
