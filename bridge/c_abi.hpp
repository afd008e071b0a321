/* The C boundary between the Rust proc-macro crate and the C++ library.
 * Every function is noexcept: nothing unwinds across. Whoever allocates
 * frees: a buffer returned by expand is released by free_buffer.
 *
 * bridge/lib.rs declares the same types and values; both sides assert the
 * layout below when they compile. */
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

/* Two machine words: a pointer, then a byte count. */
struct zendal_macros_v1_buffer {
  uint8_t* data;
  size_t length;
};

enum zendal_macros_v1_status : int32_t {
  zendal_macros_v1_ok = 0,               /* output: the expansion, an encoded token stream */
  zendal_macros_v1_panic = 1,            /* output: a UTF-8 message for panic!() */
  zendal_macros_v1_out_of_memory = 2,    /* no output */
  zendal_macros_v1_null_output = 3,      /* `output` was null: nothing was done */
};

/* Expands one invocation of the macro named `name` (UTF-8, not terminated)
 * whose input is the encoded token stream `input`. */
int32_t zendal_macros_v1_expand(const uint8_t* name, size_t name_length, const uint8_t* input, size_t input_length,
                                zendal_macros_v1_buffer* output) noexcept;

void zendal_macros_v1_free_buffer(zendal_macros_v1_buffer buffer) noexcept;
}

static_assert(sizeof(zendal_macros_v1_buffer) == 2 * sizeof(void*));
static_assert(offsetof(zendal_macros_v1_buffer, data) == 0);
static_assert(offsetof(zendal_macros_v1_buffer, length) == sizeof(void*));
static_assert(sizeof(size_t) == sizeof(void*));
static_assert(sizeof(zendal_macros_v1_status) == 4);
