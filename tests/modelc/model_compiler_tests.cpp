// model compiler: the samples compile and load, the files keep the exporter's order, source faults name file and line
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/token.h"
#include "tests/game/models/model_test_fixture.h"
#include "tests/test_paths.h"
#include "tools/modelc/model_source.h"

using namespace morva;
using namespace morva::model_format;
using namespace morva::modelc;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A path that cannot be opened gives an empty
// string and no failure here, so a missing file shows up only in the checks that follow.
std::string read_native(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The index counts 32-bit words, not bytes: w = 3 reads bytes 12 to 15. Copying with memcpy needs
// no alignment of the string's data, and the value comes out in the host's byte order. Nothing is
// checked against the size, so the caller keeps 4 * w + 4 within the bytes.
uint32_t word(const std::string& bytes, unsigned w)
{
    uint32_t v;
    memcpy(&v, bytes.data() + 4 * w, 4);
    return v;
}

// Every sample compiled into the scratch folder that the host's "mm" process serves, with
// the hand-written data (the materials) below it.
class model_compiler_test_t : public model_fixture_t {
protected:
    // The base fixture goes first because the compile loop writes below its m_dir. The tests then
    // name files by union path, whether these were compiled here or come from the mounted data
    // folder.
    void SetUp() override
    {
        model_fixture_t::SetUp();
        base = std::make_unique<dir_device_t>(string(test_path("MORVA_DATA_BASE")), false);
        ASSERT_TRUE(ufs_mount_device(base.get(), "/", 50));
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(test_path("MORVA_DATA_SRC"))) {
            // The walk also returns folders and other data files; only .zms sources go to the
            // compiler.
            if (e.path().extension() != ".zms")
                continue;
            // The path below the source root is kept, so model/prop/tree.zms is compiled into
            // m_dir/model/prop and is later found as "/model/prop/tree.zmd".
            const fs::path folder = fs::path(m_dir) / fs::relative(e.path().parent_path(), test_path("MORVA_DATA_SRC"));
            fs::create_directories(folder);
            std::string error;
            // EXPECT and not ASSERT, so one broken sample is reported with its error and the rest
            // still get compiled.
            EXPECT_TRUE(compile_model_file(e.path().string(), folder.string(), "", &error)) << error;
            ++samples;
        }
    }
    // The device is unmounted while base still owns it. The pointer is released only when the test
    // object is destroyed, after TearDown, so the mount does not outlive the device.
    void TearDown() override
    {
        model_fixture_t::TearDown();
        ufs_unmount_device(base.get());
    }
    // Union paths begin with a slash, so plain joining gives a valid path below m_dir.
    std::string native(const std::string& union_path) const { return m_dir + union_path; }

    // Counts the sources found, including those that failed to compile.
    unsigned samples = 0;
    std::unique_ptr<dir_device_t> base;
};

// Compiles a source text from a scratch file; the error text on failure.
std::string compile_text(const std::string& text, const std::string& folder)
{
    const std::string source = folder + "/bad.zms";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the compiler opens it. Opening it also cuts off whatever an earlier case left in bad.zms.
    std::ofstream(source) << text;
    std::string error;
    return compile_model_file(source, folder, "", &error) ? std::string() : error;
}

}  // namespace

TEST_F(model_compiler_test_t, every_sample_compiles_and_loads_with_its_locators_and_parts)
{
    // Eight of them are the generic marker under the service points' model names.
    EXPECT_EQ(samples, 60u);
    // The paths have no extension. The locators are the ones that must exist; further ones in the
    // model do not fail the test. With an empty list the description, the template and the
    // materials are still checked. The table covers 26 of the 60 samples.
    struct sample_t {
        const char* path;
        std::vector<const char*> locators;
    } samples_expected[] = {
        {"/vehicle/truck/boxtruck/boxtruck",
         {"wheel_f_0", "wheel_f_1", "wheel_r_0", "wheel_r_1", "wheel_r_2", "wheel_r_3", "hook_t", "driver"}},
        {"/vehicle/trailer/boxtrailer/boxtrailer", {"hook", "wheel_r_0", "wheel_r_1", "wheel_r_2", "wheel_r_3"}},
        {"/vehicle/wheel/wheel", {"bb"}},
        {"/vehicle/police/police", {"wheel_f_0", "wheel_f_1", "wheel_r_0", "wheel_r_1", "driver"}},
        {"/vehicle/wheel/car_wheel", {"bb"}},
        {"/model/prop/tree", {}},
        {"/model/point/generic", {}},
        {"/model/point/unload", {}},
        {"/vehicle/driver/man1", {}},
        {"/model/skybox/skybox", {}},
        {"/model/flare/sun", {}},
        {"/model/flare/sun_glow", {}},
        {"/prefab/t_junction", {}},
        {"/prefab/depot", {}},
        {"/model/showroom/plate_truck", {}},
        {"/model/showroom/plate_truck_mask", {}},
        {"/model/showroom/plate_truck_overlay", {}},
        {"/model/showroom/plate_trailer", {}},
        {"/model/showroom/plate_trailer_mask", {}},
        {"/model/showroom/plate_trailer_overlay", {}},
        {"/model/mover/boat", {}},
        {"/model/prop/barrier", {}},
        {"/vehicle/ai/van/van", {"wheel_f_0", "wheel_f_1", "wheel_r_0", "wheel_r_1", "driver"}},
        {"/vehicle/ai/sedan/sedan", {"wheel_f_0", "wheel_f_1", "wheel_r_0", "wheel_r_1", "driver"}},
        {"/vehicle/ai/hatchback/hatchback", {"wheel_f_0", "wheel_f_1", "wheel_r_0", "wheel_r_1", "driver"}},
        {"/vehicle/ai/lorry/lorry",
         {"wheel_f_0", "wheel_f_1", "wheel_r_0", "wheel_r_1", "wheel_r_2", "wheel_r_3", "hook_t", "driver"}},
    };
    for (const sample_t& s : samples_expected) {
        resource_tie_t<model_desc_u> desc = obtain_model_desc(string((std::string(s.path) + ".zmd").c_str()));
        ASSERT_TRUE(desc) << s.path << "\n" << messages.all();
        owner_ptr_t<model_template_u> made;
        // made owns the template for one round of the loop, while desc, declared before it, is
        // destroyed after it. The template is thus gone before the description it was created from
        // is let go.
        made.set(desc->create_template(0, 0, false));
        ASSERT_TRUE(made.get()) << s.path << "\n" << messages.all();
        // Each slot of the created template must give a material. These are not compiled by SetUp
        // but come from the hand-written data.
        for (unsigned slot = 0; slot < desc->get_material_count(); ++slot)
            EXPECT_TRUE(made.get()->get_material(slot)) << s.path << " slot " << slot;
        model_geom_u* geom = made.get()->get_geom();
        // A locator's index may be 0, so only a negative result counts as missing.
        for (const char* locator : s.locators)
            EXPECT_GE(geom->find_locator(locator), 0) << s.path << " " << locator;
    }
    // These look at the messages gathered over the whole loop, so a loader that complains but
    // still returns an object fails the test too.
    EXPECT_FALSE(messages.has("is malformed")) << messages.all();
    EXPECT_FALSE(messages.has("[material] Can not open")) << messages.all();

    // The truck has two looks; its collision box, like the police car's, starts more than
    // 1 m above the origin.
    resource_tie_t<model_desc_u> truck = obtain_model_desc(string("/vehicle/truck/boxtruck/boxtruck.zmd"));
    // Index 1 makes "plain" the second look, so this checks the order of the looks as well as the
    // name.
    EXPECT_EQ(truck->find_look(token("plain")), 1);
    for (const char* path : {"/vehicle/truck/boxtruck/boxtruck.zmc", "/vehicle/police/police.zmc"}) {
        resource_tie_t<model_coll_u> coll = obtain_model_coll(string(path));
        ASSERT_TRUE(coll) << path;
        recording_collector_t collector;
        EXPECT_TRUE(coll->build_shapes(&collector, 0, 0));
        ASSERT_EQ(collector.calls.size(), 1u) << path;
        EXPECT_EQ(collector.calls[0].kind, "box");
        // The centre's height less half the full height gives the lower face. A centre at 2.0 with
        // a height of 1.5 would give 1.25 and pass; a centre at 1.5 would give 0.75 and fail.
        EXPECT_GT(collector.calls[0].values[1] - collector.calls[0].values[8] / 2, 1.0f) << path;
    }

    // The trailer's "empty" variant hides the cargo.
    resource_tie_t<model_desc_u> trailer = obtain_model_desc(string("/vehicle/trailer/boxtrailer/boxtrailer.zmd"));
    // The part lookups below go through get_geometry(), so the test stops here if the geometry
    // cannot be had.
    ASSERT_TRUE(trailer->ensure_geometry());
    const int cargo = trailer->get_geometry()->find_part_by_name("cargo");
    ASSERT_GE(cargo, 0);
    for (const char* part : {"body", "brace_on", "brace_off"})
        EXPECT_GE(trailer->get_geometry()->find_part_by_name(part), 0) << part;
    // Starts at a value that neither check accepts, so a call that returns true without writing is
    // noticed. The second check expects 1 where the first left 0, which catches a stale value
    // there too.
    int32_t visible = -1;
    EXPECT_TRUE(trailer->get_int_attribute(&visible, "visible", trailer->find_variant(token("empty")), cargo));
    EXPECT_EQ(visible, 0);
    EXPECT_TRUE(trailer->get_int_attribute(&visible, "visible", trailer->find_variant(token("default")), cargo));
    EXPECT_EQ(visible, 1);

    // The wheel's "bb" lies 0.5 along z.
    resource_tie_t<model_geom_u> wheel = obtain_model_geom(string("/vehicle/wheel/wheel.zmg"));
    float placement[8];
    ASSERT_TRUE(wheel->get_locator_placement(unsigned(wheel->find_locator("bb")), placement));
    EXPECT_FLOAT_EQ(placement[2], 0.5f);
    sphere_t sphere;
    ASSERT_TRUE(wheel->get_bounding_sphere(0, &sphere));
    // The farthest points lie 0.5 from the axis and 0.15 to the side of the centre: sqrt(0.25 +
    // 0.0225) is about 0.522. The tolerance only allows for float rounding.
    EXPECT_NEAR(sphere.radius, std::sqrt(0.5f * 0.5f + 0.15f * 0.15f), 1e-5f);

    // The tree's parts for drawing and for collision.
    resource_tie_t<model_geom_u> tree = obtain_model_geom(string("/model/prop/tree.zmg"));
    // The exact indices are checked, not just presence: the parts must keep this order.
    EXPECT_EQ(tree->find_part_by_name("vis"), 0);
    EXPECT_EQ(tree->find_part_by_name("coll"), 1);

    // The marker: one bone and a five-key loop whose last key repeats the first.
    resource_tie_t<model_geom_u> marker = obtain_model_geom(string("/model/point/generic.zmg"));
    EXPECT_EQ(marker->get_bone_count(), 1u);
    resource_tie_t<model_anim_u> loop = obtain_model_anim(string("/model/point/generic.zma"));
    ASSERT_TRUE(loop) << messages.all();
    EXPECT_EQ(loop->get_anim_name(), token("generic"));
    EXPECT_EQ(loop->get_frame_count(), 5u);
    EXPECT_EQ(loop->get_channel_count(), 1u);
    // The only channel drives bone 0, the only bone there is.
    EXPECT_EQ(loop->get_bone_table()[0], 0u);
    // Equal first and last rotations let the loop start over without a jump.
    EXPECT_EQ(loop->get_keys()[0].rotation, loop->get_keys()[4].rotation);
    EXPECT_FLOAT_EQ(loop->get_length(), 2.0f);

    // The driver: skinned, with a driving animation of one second from the wheel turned
    // fully left over straight ahead to fully right.
    resource_tie_t<model_geom_u> driver = obtain_model_geom(string("/vehicle/driver/man1.zmg"));
    EXPECT_EQ(driver->get_bone_count(), 4u);
    resource_tie_t<model_anim_u> driving = obtain_model_anim(string("/vehicle/driver/driving.zma"));
    ASSERT_TRUE(driving) << messages.all();
    EXPECT_EQ(driving->get_frame_count(), 3u);
    // Three channels for four bones: an animation need not drive every bone of the model.
    EXPECT_EQ(driving->get_channel_count(), 3u);
    EXPECT_FLOAT_EQ(driving->get_length(), 1.0f);
}

TEST_F(model_compiler_test_t, files_keep_the_exporter_s_order)
{
    const std::string desc = read_native(native("/vehicle/trailer/boxtrailer/boxtrailer.zmd"));
    // Runs in step with sizes below: sizes[i] is the byte size of the table whose offset is in
    // word order[i]. The pool comes last and has no entry there, because the header holds its size
    // and it is checked on its own. A new table must go into both arrays at the same place.
    const unsigned order[] = {DESC_W_LOOK_NAMES, DESC_W_VARIANT_NAMES, DESC_W_PART_RANGES, DESC_W_RECORDS_AT,
                              DESC_W_ROWS,       DESC_W_MATERIALS,     DESC_W_POOL};
    // The sizes are worked out from the counts in the header: 8 bytes for each look name, variant
    // name and part range, one row for each variant, and 4 bytes for each pair of look and slot.
    // Two looks with three slots would take 4 * 2 * 3 = 24 bytes of materials.
    const uint32_t sizes[] = {8 * word(desc, DESC_W_LOOKS), 8 * word(desc, DESC_W_VARIANTS), 8 * word(desc, DESC_W_PARTS),
                              ATTR_RECORD_SIZE * word(desc, DESC_W_RECORDS),
                              word(desc, DESC_W_ROW_SIZE) * word(desc, DESC_W_VARIANTS),
                              4 * word(desc, DESC_W_LOOKS) * word(desc, DESC_W_SLOTS)};
    EXPECT_EQ(word(desc, order[0]), DESC_HEADER_SIZE);
    // Each table must end exactly where the next one begins. Together with the checks before and
    // after the loop this accounts for every byte of the file, so padding between tables would
    // fail too.
    for (unsigned i = 0; i + 1 < 7; ++i)
        EXPECT_EQ(word(desc, order[i]) + sizes[i], word(desc, order[i + 1])) << "table " << i;
    EXPECT_EQ(word(desc, DESC_W_POOL) + word(desc, DESC_W_POOL_SIZE), desc.size());

    for (const char* path : {"/model/point/generic.zmg", "/vehicle/truck/boxtruck/boxtruck.zmg"}) {
        const std::string geom = read_native(native(path));
        EXPECT_EQ(word(geom, GEOM_W_BONES_AT), GEOM_HEADER_SIZE) << path;
        EXPECT_EQ(word(geom, GEOM_W_BLOCK_A_AT) + word(geom, GEOM_W_BLOCK_A_SIZE), word(geom, GEOM_W_BLOCK_B_AT)) << path;
        // The indices are the last block, so their end is the end of the file.
        EXPECT_EQ(word(geom, GEOM_W_INDICES_AT) + word(geom, GEOM_W_INDICES_SIZE), geom.size()) << path;
        EXPECT_GT(word(geom, GEOM_W_INDICES_AT), word(geom, GEOM_W_BLOCK_B_AT)) << path;
        EXPECT_EQ(word(geom, GEOM_W_SKIN_AT) % 4, 0u) << path;
        // piece_word gives the byte position of a field in piece p, hence the division by 4 before
        // word reads it. A piece with 0 influences has no skinning tables to check, so its three
        // offsets are skipped.
        for (unsigned p = 0; p < word(geom, GEOM_W_PIECES); ++p)
            if (word(geom, (piece_word(geom, p, PIECE_W_INFLUENCES)) / 4))
                for (unsigned w : {PIECE_W_SET_NUMBERS, PIECE_W_SET_BONES, PIECE_W_SET_WEIGHTS}) {
                    // The field holds an offset from the start of the file. The table must begin
                    // on a 4-byte boundary inside the skinning block; where it ends is not
                    // checked.
                    const uint32_t at = word(geom, unsigned(piece_word(geom, p, w) / 4));
                    EXPECT_EQ(at % 4, 0u) << path << " piece " << p;
                    EXPECT_GE(at, word(geom, GEOM_W_SKIN_AT));
                    EXPECT_LT(at, word(geom, GEOM_W_SKIN_AT) + word(geom, GEOM_W_SKIN_SIZE));
                }
    }
    // The marker is skinned: its skinning block is not empty.
    EXPECT_GT(word(read_native(native("/model/point/generic.zmg")), GEOM_W_SKIN_SIZE), 0u);
}

TEST_F(model_compiler_test_t, the_dump_prints_each_format_and_refuses_what_it_cannot_hold)
{
    // The line is a piece of the expected output, searched for anywhere in the dump, so the rest
    // of the text may change freely.
    struct dump_case_t {
        const char* path;
        const char* line;
    } cases[] = {
        {"/vehicle/truck/boxtruck/boxtruck.zmd", "  slot 0 \"paint.mat\""},
        {"/vehicle/truck/boxtruck/boxtruck.zmg", "locator 6 'hook_t'"},
        {"/vehicle/truck/boxtruck/boxtruck.zmc", "  box slot 0 user 0"},
        {"/model/point/generic.zma", "animation version 3 'generic': 5 frames, 1 channels"},
        {"/vehicle/trailer/boxtrailer/boxtrailer.zmd", "'visible' type 0: 1 0"},
    };
    for (const dump_case_t& c : cases) {
        std::string text, reason;
        EXPECT_TRUE(dump_model_file(c.path, read_native(native(c.path)), &text, &reason)) << reason;
        EXPECT_NE(text.find(c.line), std::string::npos) << c.path << "\n" << text;
    }
    std::string bytes = read_native(native("/vehicle/truck/boxtruck/boxtruck.zmg"));
    // Four bytes of 0xFF turn the word into 4294967295 in either byte order, more than any file of
    // this size can hold. The dump must refuse it with a reason and not read on.
    memset(&bytes[4 * GEOM_W_LOCATORS], 0xFF, 4);
    std::string text, reason;
    // The path only has to carry the extension, as the bytes are passed in: no file x.zmg exists.
    EXPECT_FALSE(dump_model_file("x.zmg", bytes, &text, &reason));
    EXPECT_EQ(reason, "the record tables lies outside the file");
    EXPECT_FALSE(dump_model_file("x.bin", "abcdefgh", &text, &reason));
}

TEST_F(model_compiler_test_t, a_source_fault_names_file_and_line_and_writes_nothing)
{
    // A folder of its own, because m_dir already holds the compiled samples and the check below
    // allows nothing but bad.zms.
    const std::string folder = m_dir + "/faults";
    fs::create_directories(folder);
    const std::string head = "slots 1\nlook a \"x.mat\"\nvariant v\npart p\n";
    struct fault_t {
        std::string text;
        // Begins with the line number where there is one. The last case is a fault of the whole
        // source, so its text starts with a blank and the message reads "bad.zms: the model names
        // no look".
        const char* error;  // after "<source>:"
    } faults[] = {
        {"bogus 1\n", "1: unknown statement 'bogus'"},
        {"slots 1\n\n  piece box 1 1 1\n", "3: a piece outside a part"},
        {head + "piece box 1 1\n", "5: a size expected"},
        {head + "piece box 1 1 1x\n", "5: a size expected, found '1x'"},
        {head + "piece box 1 1 1 slot 1\n", "5: a material slot 1 is not within 0 to 0"},
        {head + "piece cone 1 1 bone b\n", "5: unknown bone 'b'"},
        {head + "locator a_very_long_name\n", "5: the locator name 'a_very_long_name' is longer than 12 characters"},
        {head + "locator wheel.0\n", "5: the locator name 'wheel.0' holds a character other than letters"},
        {"slots 1\nlook a \"x.mat\" \"y.mat\"\n", "2: unexpected '\"y.mat\"'"},
        {"slots 1\nlook a \"x.mat\"\nvariant v hide cargo\npart p\n", "3: the variant 'v' hides the unknown part 'cargo'"},
        {head + "shape box 1 1 1 in w\n", "5: the shape names the unknown variant 'w'"},
        {head + "key 1\n", "5: a key outside an animation"},
        {head + "anim a\nkey 0\n", "6: a key lasts at least 0.001 seconds"},
        {head + "anim a\nkey 0.0001\n", "6: a key lasts at least 0.001 seconds"},
        {head + "anim a\n", "5: the animation 'a' has no key"},
        {head + "bone b\nanim a\nkey 1\npose c\n", "8: unknown bone 'c'"},
        {head + "bone b parent c\n", "5: unknown parent bone 'c'"},
        {head + "shape plane 0 1 0 0 at 1 1 1\n", "5: a plane takes no placement"},
        {"slots 0\nvariant v\n", " the model names no look"},
    };
    for (const fault_t& f : faults) {
        const std::string error = compile_text(f.text, folder);
        // rfind with position 0 can match only at the start, so the message must begin with the
        // path of the source. A source that compiles gives an empty string and fails here.
        EXPECT_EQ(error.rfind(folder + "/bad.zms:", 0), 0u) << error;
        EXPECT_NE(error.find(std::string(":") + f.error), std::string::npos) << f.text << "\ngave: " << error;
        // The folder is shared by all cases, so an output or temporary file left by any of them is
        // found here.
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename(), "bad.zms") << "written after a fault: " << e.path();
    }
}

// Runs the built program through the shell, since the exit status and the printed text cannot be
// seen by calling compile_model_file.
TEST(modelc_program, a_fault_prints_file_and_line_and_exits_with_1)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/modelc_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/m.zms") << "slots 1\nlook a \"x.mat\"\nvariant v\npart p\npiece sphere 1\n";
    // popen in "r" mode reads standard output only; 2>&1 brings the error output into the same
    // pipe.
    const std::string command = std::string(test_path("MODELC_PATH")) + " " + folder + "/m.zms " + folder + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    // pclose waits for the program and returns a wait status, from which WEXITSTATUS takes the
    // exit code.
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Compared as a whole, so any further output from the program fails the test.
    EXPECT_EQ(std::string(buffer, n), "modelc: " + folder + "/m.zms:5: unknown primitive 'sphere'\n");
    EXPECT_FALSE(fs::exists(folder + "/m.zmd"));
    // Same path as before, so the command built above can be run again on a source that is now
    // valid.
    std::ofstream(folder + "/m.zms") << "slots 1\nlook a \"x.mat\"\nvariant v\npart p\npiece quad 1 1\n";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The source has no shape statement, and the test expects no .zmc file for it.
    EXPECT_TRUE(fs::exists(folder + "/m.zmd") && fs::exists(folder + "/m.zmg") && !fs::exists(folder + "/m.zmc"));
    EXPECT_FALSE(fs::exists(folder + "/m.zmd.tmp"));
    fs::remove_all(folder);
}
