/* Rebuilds the library's Unicode tables in memory before anything runs. The page ships them
 * column by column, each column's low bytes apart from its high bytes and its indices as steps
 * from the one before, which gzip shrinks to less than half of the arrays as compiled. Included
 * by the utf8proc_data.c that pack.c writes, which holds the packed bytes and the arrays (of the
 * library's own sizes) that this fills. pack.c reads every value back with unpack_decode. */

/* How a column is written. */
enum {
  UNPACK_PLAIN = 0, /* the values themselves */
  UNPACK_STEPS = 1, /* each value as its step from the one before, modulo 2^16 */
  /* Indices where UINT16_MAX means none: none as 0, an index as 1 + its step from the last
   * index, modulo 65535 (an index is never UINT16_MAX, so every step has a code). */
  UNPACK_INDEX_STEPS = 2
};

struct unpack_column {
  const unsigned char *bytes; /* the low bytes, then as many high bytes */
  size_t count;
  int kind;
  unsigned last; /* the last value, what a step starts from */
};

static unsigned unpack_decode(struct unpack_column *c, unsigned code) {
  if (c->kind == UNPACK_STEPS) {
    c->last = (c->last + code) & 0xFFFFu;
    return c->last;
  }
  if (c->kind == UNPACK_INDEX_STEPS) {
    if (code == 0) return UINT16_MAX;
    c->last = (c->last + code - 1) % 65535u;
    return c->last;
  }
  return code;
}

/* The properties' fields, one column each: four classes, six indices, the flags with the width,
 * the boundary class. */
enum { UNPACK_PROPERTY_COLUMNS = 12 };

static int unpack_property_kind(int column) {
  return column >= 4 && column < 10 ? UNPACK_INDEX_STEPS : UNPACK_PLAIN;
}

#define UNPACK_COUNT(array) (sizeof(array) / sizeof((array)[0]))

/* The order of the packed arrays, for pack.c as for the reader. */
#define UNPACK_ARRAYS(X)                \
  X(utf8proc_sequences, UNPACK_STEPS)   \
  X(utf8proc_stage1table, UNPACK_STEPS) \
  X(utf8proc_stage2table, UNPACK_STEPS) \
  X(utf8proc_combinations, UNPACK_PLAIN)

#ifndef UNPACK_NO_READER
static unsigned unpack_next(struct unpack_column *c, size_t i) {
  return unpack_decode(c, (unsigned)c->bytes[i] | (unsigned)c->bytes[c->count + i] << 8);
}

/* A column of count values at *in; *in moves past it. */
static struct unpack_column unpack_open(const unsigned char **in, size_t count, int kind) {
  struct unpack_column c = {*in, count, kind, 0};
  *in += 2 * count;
  return c;
}

static void unpack_array(const unsigned char **in, utf8proc_uint16_t *out, size_t count, int kind) {
  struct unpack_column c = unpack_open(in, count, kind);
  for (size_t i = 0; i < count; ++i) out[i] = (utf8proc_uint16_t)unpack_next(&c, i);
}

static void unpack_property(utf8proc_property_t *p, const unsigned *v) {
  p->category = (utf8proc_propval_t)v[0];
  p->combining_class = (utf8proc_propval_t)v[1];
  p->bidi_class = (utf8proc_propval_t)v[2];
  p->decomp_type = (utf8proc_propval_t)v[3];
  p->decomp_seqindex = (utf8proc_uint16_t)v[4];
  p->casefold_seqindex = (utf8proc_uint16_t)v[5];
  p->uppercase_seqindex = (utf8proc_uint16_t)v[6];
  p->lowercase_seqindex = (utf8proc_uint16_t)v[7];
  p->titlecase_seqindex = (utf8proc_uint16_t)v[8];
  p->comb_index = (utf8proc_uint16_t)v[9];
  p->bidi_mirrored = v[10] & 1u;
  p->comp_exclusion = v[10] >> 1 & 1u;
  p->ignorable = v[10] >> 2 & 1u;
  p->control_boundary = v[10] >> 3 & 1u;
  p->charwidth = v[10] >> 4 & 3u;
  p->pad = v[10] >> 6 & 3u;
  p->boundclass = v[11] & 0xFFu;
}

/* Before the game's own constructors, which may already ask for a character's properties. */
__attribute__((constructor(101))) static void utf8proc_unpack_tables(void) {
  const unsigned char *in = utf8proc_packed_tables;
#define UNPACK_ONE(array, kind) unpack_array(&in, array, UNPACK_COUNT(array), kind);
  UNPACK_ARRAYS(UNPACK_ONE)
#undef UNPACK_ONE
  size_t count = UNPACK_COUNT(utf8proc_properties);
  struct unpack_column columns[UNPACK_PROPERTY_COLUMNS];
  for (int k = 0; k < UNPACK_PROPERTY_COLUMNS; ++k)
    columns[k] = unpack_open(&in, count, unpack_property_kind(k));
  for (size_t i = 0; i < count; ++i) {
    unsigned v[UNPACK_PROPERTY_COLUMNS];
    for (int k = 0; k < UNPACK_PROPERTY_COLUMNS; ++k) v[k] = unpack_next(&columns[k], i);
    unpack_property(&utf8proc_properties[i], v);
  }
}
#endif
