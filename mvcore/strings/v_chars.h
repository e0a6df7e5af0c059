// character buffers: trimming, hashing, bounded copies, bit scans and bounded formatting
#pragma once
#include <cstdint>

namespace morva {

// Removes trailing spaces, tabs, carriage returns and line feeds.
void v_chop(char* text);
// The first character that is not white space.
char* v_skip_wspace(const char* text);
// A 16-bit text hash over the bytes read as signed characters; 0 for the empty text.
unsigned v_strhash(const char* text);
// Writes count 32-bit words of value.
void v_memset32(void* destination, unsigned value, unsigned count);
// The length of text, at most n.
unsigned v_strnlen_impl(const char* text, unsigned n);
// Copies with the terminator; returns the address of the copied terminator.
char* v_stpcpy_impl(char* destination, const char* source);
// Copies at most n characters: returns the copied terminator's address, or
// destination + n (nothing terminated) when the terminator was not among them.
char* v_stpncpy_impl(char* destination, const char* source, unsigned n);
// Index of the lowest or highest set bit; ~0 for 0.
unsigned v_bit_scan_forward_impl(unsigned value);
unsigned v_bit_scan_reverse_impl(unsigned value);

// Formats into size bytes (size at least 1); a text that does not fit is cut and always
// terminated. Returns the full formatted length.
int v_snprintf0(char* buffer, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Formats into size bytes; returns the full formatted length.
int v_snprintf(char* buffer, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The length the formatted text needs.
int v_scprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Unbounded formatting: the buffer must hold the text.
int v_sprintf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace morva
