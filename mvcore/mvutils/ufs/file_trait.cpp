// typed binary records of the math types: each float as four little-endian bytes
#include "mvcore/mvutils/ufs/file_trait.h"

#include <cstring>

#include "mvcore/math/geometry_planes.h"

namespace morva {

namespace {

// Turns math values into fixed sequences of 32-bit floats in a file and back. A trait either lists
// pointers to its components in file order or chains smaller reads and writes. read_all and
// write_all walk such lists and hand each float to read_float or write_float, which settle the
// byte order. Both directions must name the components in the same order, since nothing in the
// file identifies them.
bool read_float(float* out, file_t& file)
{
    uint8_t b[4];
    if (!file.read(b, 4))
        return false;
    // Each byte is widened before its shift, because b[3] << 24 on a plain int could run into the
    // sign bit. The bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
    uint32_t bits = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    // memcpy carries the bit pattern over without breaking the aliasing rules, as a pointer cast
    // would.
    memcpy(out, &bits, 4);
    return true;
}

bool write_float(float value, file_t& file)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    // Shifting the value instead of copying its memory gives the same order on any host: 1.0f is
    // 0x3F800000 and goes out as 00 00 80 3F.
    const uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    return file.write(b, 4);
}

// The components in file order; a component that cannot be read becomes 0.
bool read_all(float* const* components, unsigned count, file_t& file)
{
    for (unsigned i = 0; i < count; ++i) {
        // If y of a vec3 fails, x has its new value, y is 0 and z is still the caller's old one.
        if (!read_float(components[i], file)) {
            *components[i] = 0.0f;
            return false;
        }
    }
    return true;
}

// Components written before a failure stay in the file, so false can leave an incomplete record
// behind.
bool write_all(const float* const* components, unsigned count, file_t& file)
{
    for (unsigned i = 0; i < count; ++i)
        if (!write_float(*components[i], file))
            return false;
    return true;
}

// V must consist of floats alone, at most four, since the count comes from its size and c has four
// slots: a vec3 gives 12 / 4 = 3.
template <typename V>
bool read_vector(V* v, file_t& file)
{
    float* c[4];
    for (unsigned i = 0; i < sizeof(V) / sizeof(float); ++i)
        c[i] = &(*v)[i];
    return read_all(c, sizeof(V) / sizeof(float), file);
}

template <typename V>
bool write_vector(const V& v, file_t& file)
{
    const float* c[4];
    for (unsigned i = 0; i < sizeof(V) / sizeof(float); ++i)
        c[i] = &v[i];
    return write_all(c, sizeof(V) / sizeof(float), file);
}

template <unsigned N>
bool read_matrix(mat_sq_t<float, N>* m, file_t& file)
{
    // One slot per element, 16 for mat4; m is walked as a flat array, so the record follows its
    // index order.
    float* c[N * N];
    for (unsigned i = 0; i < N * N; ++i)
        c[i] = &m->m[i];
    return read_all(c, N * N, file);
}

template <unsigned N>
bool write_matrix(const mat_sq_t<float, N>& m, file_t& file)
{
    const float* c[N * N];
    for (unsigned i = 0; i < N * N; ++i)
        c[i] = &m.m[i];
    return write_all(c, N * N, file);
}

}  // namespace

bool file_trait_t<vec2>::read(vec2* value, file_t& file) { return read_vector(value, file); }
bool file_trait_t<vec2>::write(const vec2& value, file_t& file) { return write_vector(value, file); }
bool file_trait_t<vec3>::read(vec3* value, file_t& file) { return read_vector(value, file); }
bool file_trait_t<vec3>::write(const vec3& value, file_t& file) { return write_vector(value, file); }
bool file_trait_t<vec4>::read(vec4* value, file_t& file) { return read_vector(value, file); }
bool file_trait_t<vec4>::write(const vec4& value, file_t& file) { return write_vector(value, file); }

bool file_trait_t<quat_t>::read(quat_t* value, file_t& file)
{
    // The list puts w first in the file wherever quat_t keeps it in memory; the list in write must
    // match.
    float* c[] = {&value->w, &value->x, &value->y, &value->z};
    return read_all(c, 4, file);
}

bool file_trait_t<quat_t>::write(const quat_t& value, file_t& file)
{
    const float* c[] = {&value.w, &value.x, &value.y, &value.z};
    return write_all(c, 4, file);
}

bool file_trait_t<mat_sq_t<float, 2>>::read(mat_sq_t<float, 2>* value, file_t& file) { return read_matrix(value, file); }
bool file_trait_t<mat_sq_t<float, 2>>::write(const mat_sq_t<float, 2>& value, file_t& file)
{
    return write_matrix(value, file);
}
bool file_trait_t<mat_sq_t<float, 3>>::read(mat_sq_t<float, 3>* value, file_t& file) { return read_matrix(value, file); }
bool file_trait_t<mat_sq_t<float, 3>>::write(const mat_sq_t<float, 3>& value, file_t& file)
{
    return write_matrix(value, file);
}
bool file_trait_t<mat4>::read(mat4* value, file_t& file) { return read_matrix(value, file); }
bool file_trait_t<mat4>::write(const mat4& value, file_t& file) { return write_matrix(value, file); }

bool file_trait_t<placement_t>::read(placement_t* value, file_t& file)
{
    // The && fixes the order and stops at the first failure: without a full position, the
    // orientation is not touched.
    return file_trait_t<vec3>::read(&value->position, file) && file_trait_t<quat_t>::read(&value->orientation, file);
}

bool file_trait_t<placement_t>::write(const placement_t& value, file_t& file)
{
    return file_trait_t<vec3>::write(value.position, file) && file_trait_t<quat_t>::write(value.orientation, file);
}

bool file_trait_t<placement_scale_t>::read(placement_scale_t* value, file_t& file)
{
    // A list of one sends the scale through read_all, which sets it to 0 on failure; read_float
    // alone would leave it unchanged.
    float* scale[] = {&value->scale};
    return file_trait_t<vec3>::read(&value->position, file) && read_all(scale, 1, file) &&
           file_trait_t<quat_t>::read(&value->orientation, file);
}

bool file_trait_t<placement_scale_t>::write(const placement_scale_t& value, file_t& file)
{
    return file_trait_t<vec3>::write(value.position, file) && write_float(value.scale, file) &&
           file_trait_t<quat_t>::write(value.orientation, file);
}

bool file_trait_t<placement_nonuniform_t>::read(placement_nonuniform_t* value, file_t& file)
{
    // Three scale floats stand where placement_scale_t has one, so the two records are not
    // interchangeable: 40 bytes against 32.
    return file_trait_t<vec3>::read(&value->position, file) && file_trait_t<vec3>::read(&value->scale, file) &&
           file_trait_t<quat_t>::read(&value->orientation, file);
}

bool file_trait_t<placement_nonuniform_t>::write(const placement_nonuniform_t& value, file_t& file)
{
    return file_trait_t<vec3>::write(value.position, file) && file_trait_t<vec3>::write(value.scale, file) &&
           file_trait_t<quat_t>::write(value.orientation, file);
}

bool file_trait_t<plane_t>::read(plane_t* value, file_t& file)
{
    float* c[] = {&value->normal.x, &value->normal.y, &value->normal.z, &value->d};
    // The raw components land directly in value, so a failed read leaves it partly filled and not
    // normalised.
    if (!read_all(c, 4, file))
        return false;
    vec4 p = value->as_vec4();
    plane_normalize(&p, p);
    *value = plane_t(vec3(p.x, p.y, p.z), p.w);
    return true;
}

bool file_trait_t<plane_t>::write(const plane_t& value, file_t& file)
{
    // Written as it stands; only read normalises, so a plane that was not normalised may come back
    // with other numbers.
    const float* c[] = {&value.normal.x, &value.normal.y, &value.normal.z, &value.d};
    return write_all(c, 4, file);
}

bool file_trait_t<sphere_t>::read(sphere_t* value, file_t& file)
{
    float* c[] = {&value->center.x, &value->center.y, &value->center.z, &value->radius};
    return read_all(c, 4, file);
}

bool file_trait_t<sphere_t>::write(const sphere_t& value, file_t& file)
{
    const float* c[] = {&value.center.x, &value.center.y, &value.center.z, &value.radius};
    return write_all(c, 4, file);
}

bool file_trait_t<aabox_t>::read(aabox_t* value, file_t& file)
{
    // Read into a local box so that min and max change together: if the sixth float fails, the
    // first five are already consumed from the file, but value keeps its old box.
    aabox_t box;
    if (!file_trait_t<vec3>::read(&box.min, file) || !file_trait_t<vec3>::read(&box.max, file))
        return false;
    *value = box;
    return true;
}

bool file_trait_t<aabox_t>::write(const aabox_t& value, file_t& file)
{
    return file_trait_t<vec3>::write(value.min, file) && file_trait_t<vec3>::write(value.max, file);
}

}  // namespace morva
