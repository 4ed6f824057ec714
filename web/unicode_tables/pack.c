/* Writes the page's utf8proc_data.c: the library's own tables, as compiled from its source
 * (utf8proc_data_original.c beside utf8proc.h), packed as unpack.c reads them, with the arrays
 * that unpack.c fills at start-up. Built and run on the build machine by pack.sh. */
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>

#include "utf8proc.h"
#include "utf8proc_data_original.c"
#define UNPACK_NO_READER
#include "unpack.c"

static size_t written; /* bytes of the packed array so far, to break its lines */

static void put_byte(unsigned byte) { printf("%u,%s", byte, ++written % 24 == 0 ? "\n" : ""); }

static unsigned encode(struct unpack_column *c, unsigned value) {
  unsigned code = value;
  if (c->kind == UNPACK_STEPS) {
    code = (value - c->last) & 0xFFFFu;
    c->last = value;
  } else if (c->kind == UNPACK_INDEX_STEPS) {
    if (value == UINT16_MAX) return 0;
    code = (value + 65535u - c->last) % 65535u + 1;
    c->last = value;
  }
  return code;
}

/* A column: its low bytes, then its high bytes. */
static void put_column(const unsigned *values, size_t count, int kind) {
  struct unpack_column c = {0, count, kind, 0};
  unsigned *codes = malloc(count * sizeof *codes);
  if (!codes) abort();
  struct unpack_column back =
      c; /* read back as unpack.c reads, so a code that fails is caught here */
  for (size_t i = 0; i < count; ++i) {
    codes[i] = encode(&c, values[i]);
    if (codes[i] > 0xFFFFu || unpack_decode(&back, codes[i]) != values[i]) {
      fprintf(stderr, "pack: value %u cannot be packed as kind %d\n", values[i], kind);
      exit(1);
    }
  }
  for (size_t i = 0; i < count; ++i) put_byte(codes[i] & 0xFFu);
  for (size_t i = 0; i < count; ++i) put_byte(codes[i] >> 8);
  free(codes);
}

static void put_array(const utf8proc_uint16_t *array, size_t count, int kind) {
  unsigned *values = malloc(count * sizeof *values);
  if (!values) abort();
  for (size_t i = 0; i < count; ++i) values[i] = array[i];
  put_column(values, count, kind);
  free(values);
}

static unsigned property_field(const utf8proc_property_t *p, int column) {
  switch (column) {
    case 0:
      return (utf8proc_uint16_t)p->category;
    case 1:
      return (utf8proc_uint16_t)p->combining_class;
    case 2:
      return (utf8proc_uint16_t)p->bidi_class;
    case 3:
      return (utf8proc_uint16_t)p->decomp_type;
    case 4:
      return p->decomp_seqindex;
    case 5:
      return p->casefold_seqindex;
    case 6:
      return p->uppercase_seqindex;
    case 7:
      return p->lowercase_seqindex;
    case 8:
      return p->titlecase_seqindex;
    case 9:
      return p->comb_index;
    case 10:
      return p->bidi_mirrored | p->comp_exclusion << 1 | p->ignorable << 2 |
             p->control_boundary << 3 | p->charwidth << 4 | p->pad << 6;
    default:
      return p->boundclass;
  }
}

int main(void) {
  printf(
      "/* Written by pack.c from the library's own tables: the same arrays, packed for the page\n"
      " * and rebuilt at start-up by unicode_tables_unpack.c. */\n");
#define DECLARE(array, kind) \
  printf("static utf8proc_uint16_t %s[%zu];\n", #array, UNPACK_COUNT(array));
  UNPACK_ARRAYS(DECLARE)
  printf("static utf8proc_property_t utf8proc_properties[%zu];\n",
         UNPACK_COUNT(utf8proc_properties));
  printf("static const unsigned char utf8proc_packed_tables[] = {\n");
#define PACK(array, kind) put_array(array, UNPACK_COUNT(array), kind);
  UNPACK_ARRAYS(PACK)
  size_t count = UNPACK_COUNT(utf8proc_properties);
  unsigned *values = malloc(count * sizeof *values);
  if (!values) abort();
  for (int k = 0; k < UNPACK_PROPERTY_COLUMNS; ++k) {
    for (size_t i = 0; i < count; ++i) values[i] = property_field(&utf8proc_properties[i], k);
    put_column(values, count, unpack_property_kind(k));
  }
  free(values);
  printf("};\n#include \"unicode_tables_unpack.c\"\n");
  return ferror(stdout) ? 1 : 0;
}
