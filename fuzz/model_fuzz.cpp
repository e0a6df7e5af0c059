// fuzzing target: one kind of model file (FUZZ_MODEL: 1 descriptor, 2 geometry, 3 animation, 4 collision) read beside the sample models and used as the game uses it
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/game_fuzz_host.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/models/model_format.h"
#include "game/models/model_geom.h"
#include "game/models/model_inst.h"
#include "game/models/model_object.h"
#include "game/physics/collision_shapes.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"

using namespace morva;
using namespace morva::model_format;

namespace {

// Looks, variants and parts tried per input: enough to reach every table of a sample.
constexpr int MAX_TRIED = 4;

// The sample models the input is read beside: the path without its ending and the
// animation that plays on it (none for a model without bones).
struct sample_t {
    const char* base;
    const char* animation;
    uint32_t parts = 0;
};
sample_t g_samples[] = {
    {"/vehicle/driver/man1", "/vehicle/driver/driving.zma"},
    {"/vehicle/truck/boxtruck/boxtruck", nullptr},
    {"/model/point/generic", "/model/point/generic.zma"},
    {"/model/prop/barrier", "/model/prop/barrier_up.zma"},
    {"/model/mover/boat", "/model/mover/sway.zma"},
    {"/model/prop/tree", nullptr},
};

string path_of(const std::string& text)
{
    return string(text.c_str());
}

uint32_t word_of(const uint8_t* data, size_t size, unsigned word)
{
    return model_bytes_t(data, size).u32(4 * uint64_t(word));
}

// A descriptor and its geometry must name as many parts: the input goes beside the first
// sample with its part count, else beside the first sample.
const sample_t& partner(uint32_t parts)
{
    for (const sample_t& sample : g_samples)
        if (sample.parts == parts)
            return sample;
    return g_samples[0];
}

// Plays the animation on the instance for a while, as a driver or a mover plays it, and
// poses the bones.
void play(model_inst_u& instance, model_anim_u* animation)
{
    const int channel = instance.add_animation(animation, 0, 0, -1, 1.0f);
    if (channel < 0)
        return;
    for (float seconds : {0.0f, 0.02f, 0.35f, 1.7f}) {
        instance.advance_animations(seconds);
        instance.update_skinning();
    }
    instance.set_channel_target(unsigned(channel), -1);
    instance.advance_animations(0.5f);
    mat4 matrix;
    for (int bone = 0; instance.get_geom() && bone < int(instance.get_geom()->get_bone_count()); ++bone)
        instance.get_bone_matrix(&matrix, bone);
    instance.remove_channel(unsigned(channel));
}

// Every look and variant (up to the limit) as instances, skinned and rigid, animated when
// there is an animation, and as objects with their hookups.
void use_model(model_desc_u* descriptor, model_anim_u* animation)
{
    if (!descriptor)
        return;
    string_dyn_t<> text;
    for (int part = 0; part < int(descriptor->get_part_count()) && part < MAX_TRIED; ++part) {
        int32_t value = 0;
        descriptor->get_int_attribute(&value, "visible", 0, part);
        descriptor->get_string_attribute(&text, "hookup", 0, part);
    }
    const int looks = int(descriptor->get_look_count()), variants = int(descriptor->get_variant_count());
    for (int look = 0; look < looks && look < MAX_TRIED; ++look)
        for (int variant = 0; variant < variants && variant < MAX_TRIED; ++variant)
            for (bool rigid : {false, true}) {
                owner_ptr_t<model_inst_u> instance(descriptor->create_inst(look, variant, rigid));
                if (instance) {
                    for (unsigned part = 0; part < instance->get_part_count(); ++part)
                        instance->set_part_visible(part, part % 2 == 0);
                    instance->update_skinning();
                    if (animation)
                        play(*instance.get(), animation);
                }
                owner_ptr_t<model_object_u> object(descriptor->create_object(look, variant, nullptr, rigid));
                if (object) {
                    object->create_hookups(nullptr);
                    object->update();
                    object->update_skinning();
                }
            }
}

// The animation named, loaded, when there is one.
resource_tie_t<model_anim_u> animation_of(const sample_t& sample)
{
    return sample.animation ? obtain_model_anim(string(sample.animation)) : resource_tie_t<model_anim_u>();
}

// Builds the shapes of the collision as a vehicle builds its body's (on a dynamic actor)
// and as a model item builds free ones, and lets the scene step with them.
void build_shapes(model_coll_u* collision)
{
    physics_scene_t* scene = game_fuzz_world().physics_scene;
    if (!scene)
        return;
    const int looks = int(collision->get_look_count()), variants = int(collision->get_variant_count());
    for (int look = 0; look < looks && look < MAX_TRIED; ++look)
        for (int variant = 0; variant < variants && variant < MAX_TRIED; ++variant) {
            array_dyn_t<auto_ptr_t<physics_shape_t>> shapes;
            physics_actor_dynamic_t* body = scene->create_dynamic_actor();
            if (body) {
                body->set_centre_offset(vec3(0.0f, -0.5f, 0.0f));
                build_collision_shapes(collision, look, variant, scene, body, shapes);
                body->set_mass_box(1000.0f, vec3(2.0f, 2.0f, 6.0f));
                body->set_world_placement(placement_t(vec3(0.0f, 2.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
            }
            build_collision_shapes(collision, look, variant, scene, nullptr, shapes);
            scene->step(0.1f);
            shapes.clear();
            delete body;
        }
}

// The input replaces one file of the partner sample (in the scratch folder, which lies
// over the samples); the descriptor is read from the partner's place, so that relative
// material paths resolve as they do for the sample.
void read_beside(const uint8_t* data, size_t size, unsigned parts_word, const char* ending)
{
    const sample_t& sample = partner(word_of(data, size, parts_word));
    const std::string file = std::string(sample.base + 1) + ending;
    fuzz_host_write(file, data, size);
    {
        resource_tie_t<model_anim_u> animation = animation_of(sample);
        resource_tie_t<model_desc_u> descriptor = obtain_model_desc(path_of(std::string(sample.base) + ".zmd"));
        use_model(descriptor.get(), animation.get());
    }
    fuzz_host_free_all();
    fuzz_host_remove(file);
}

void read_descriptor(const uint8_t* data, size_t size)
{
    read_beside(data, size, DESC_W_PARTS, ".zmd");
}

void read_geometry(const uint8_t* data, size_t size)
{
    read_beside(data, size, GEOM_W_PARTS, ".zmg");
}

// The animation plays on every sample model that has bones.
void read_animation(const uint8_t* data, size_t size)
{
    fuzz_host_write("fuzz/input.zma", data, size);
    {
        resource_tie_t<model_anim_u> animation = obtain_model_anim(string("/fuzz/input.zma"));
        for (const sample_t& sample : g_samples) {
            if (!animation || !sample.animation)
                continue;
            resource_tie_t<model_desc_u> descriptor = obtain_model_desc(path_of(std::string(sample.base) + ".zmd"));
            if (!descriptor)
                continue;
            owner_ptr_t<model_inst_u> instance(descriptor->create_inst(0, 0, false));
            if (instance)
                play(*instance.get(), animation.get());
        }
    }
    fuzz_host_free_all();
}

void read_collision(const uint8_t* data, size_t size)
{
    fuzz_host_write("fuzz/input.zmc", data, size);
    {
        resource_tie_t<model_coll_u> collision = obtain_model_coll(string("/fuzz/input.zmc"));
        if (collision)
            build_shapes(collision.get());
    }
    fuzz_host_free_all();
}

// The reader of each kind, by FUZZ_MODEL.
void (*const readers[])(const uint8_t*, size_t) = {nullptr, read_descriptor, read_geometry, read_animation,
                                                   read_collision};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    game_fuzz_world();
    for (sample_t& sample : g_samples) {
        const std::string bytes = game_fuzz_read((std::string(sample.base) + ".zmd").c_str());
        sample.parts = word_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), DESC_W_PARTS);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    game_fuzz_world();
    readers[FUZZ_MODEL](data, size);
    return 0;
}
