/* Checks the page's rebuilt Unicode tables against the library's own: every array as compiled
 * from its source, and every code point's properties as the desktop's library (the system's
 * libutf8proc) gives them. Built and run by pack.sh; a difference fails the page's build. */
#include <stdbool.h>
#include <stdio.h>
#include <string.h>

#include "utf8proc.h"

/* The library's own arrays, under names of their own. */
#define utf8proc_sequences original_sequences
#define utf8proc_stage1table original_stage1table
#define utf8proc_stage2table original_stage2table
#define utf8proc_properties original_properties
#define utf8proc_combinations original_combinations
#include "utf8proc_data_original.c"
#undef utf8proc_sequences
#undef utf8proc_stage1table
#undef utf8proc_stage2table
#undef utf8proc_properties
#undef utf8proc_combinations
/* The page's, rebuilt by the constructor there before main. */
#include "utf8proc_data.c"

static bool same_property(const utf8proc_property_t *a, const utf8proc_property_t *b) {
  return a->category == b->category && a->combining_class == b->combining_class &&
         a->bidi_class == b->bidi_class && a->decomp_type == b->decomp_type &&
         a->decomp_seqindex == b->decomp_seqindex && a->casefold_seqindex == b->casefold_seqindex &&
         a->uppercase_seqindex == b->uppercase_seqindex &&
         a->lowercase_seqindex == b->lowercase_seqindex &&
         a->titlecase_seqindex == b->titlecase_seqindex && a->comb_index == b->comb_index &&
         a->bidi_mirrored == b->bidi_mirrored && a->comp_exclusion == b->comp_exclusion &&
         a->ignorable == b->ignorable && a->control_boundary == b->control_boundary &&
         a->charwidth == b->charwidth && a->pad == b->pad && a->boundclass == b->boundclass;
}

int main(void) {
  int failures = 0;
#define SAME_ARRAY(name)                                                        \
  if (sizeof(utf8proc_##name) != sizeof(original_##name) ||                     \
      memcmp(utf8proc_##name, original_##name, sizeof(original_##name)) != 0) { \
    fprintf(stderr, "check: utf8proc_%s differs from the library's\n", #name);  \
    ++failures;                                                                 \
  }
  SAME_ARRAY(sequences)
  SAME_ARRAY(stage1table)
  SAME_ARRAY(stage2table)
  SAME_ARRAY(combinations)
  if (UNPACK_COUNT(utf8proc_properties) != UNPACK_COUNT(original_properties)) {
    fprintf(stderr, "check: the properties' count differs from the library's\n");
    return 1;
  }
  for (size_t i = 0; i < UNPACK_COUNT(original_properties); ++i) {
    if (!same_property(&utf8proc_properties[i], &original_properties[i])) {
      fprintf(stderr, "check: property %zu differs from the library's\n", i);
      ++failures;
    }
  }
  /* The desktop's answers: the system library, looked up for every code point. */
  for (utf8proc_int32_t c = 0; c < 0x110000; ++c) {
    const utf8proc_property_t *page =
        &utf8proc_properties[utf8proc_stage2table[utf8proc_stage1table[c >> 8] + (c & 0xFF)]];
    if (!same_property(page, utf8proc_get_property(c))) {
      fprintf(stderr, "check: U+%04X differs from the desktop's library\n", (unsigned)c);
      if (++failures > 20) break;
    }
  }
  if (failures == 0) printf("check: the page's Unicode tables are the library's\n");
  return failures == 0 ? 0 : 1;
}
