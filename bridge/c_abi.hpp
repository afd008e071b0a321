/* The C boundary between the Rust proc-macro crate and the C++ library.
 * Every function is noexcept: nothing unwinds across. Whoever allocates
 * frees: a buffer returned by expand is released by free_buffer.
 *
 * bridge/lib.rs declares the same functions and buffer, and both sides
 * assert the buffer's layout when they compile; the statuses' numbers, like
 * every number of the wire, come from proc_macro/boundary.hpp, from which
 * build.rs generates the Rust side's. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "proc_macro/boundary.hpp"

extern "C" {

/* Two machine words: a pointer, then a byte count. */
struct zendal_macros_v1_buffer {
  uint8_t* data;
  size_t length;
};

/* What the output holds for each status: see proc_macro/boundary.hpp. */
enum zendal_macros_v1_status : int32_t {
  zendal_macros_v1_ok = proc_macro::boundary::status_ok,
  zendal_macros_v1_panic = proc_macro::boundary::status_panic,
  zendal_macros_v1_out_of_memory = proc_macro::boundary::status_out_of_memory,
  zendal_macros_v1_null_output = proc_macro::boundary::status_null_output,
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
