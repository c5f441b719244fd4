// The two library functions gcc may call for copies and clearings of
// structures even in a freestanding build.  String instructions keep them
// small, and gcc cannot turn them back into calls of themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* target, const void* source, size_t count) {
  void* out = target;
  asm volatile("rep movsb"
               : "+D"(target), "+S"(source), "+c"(count)
               :
               : "memory");
  return out;
}

void* memset(void* target, int value, size_t count) {
  void* out = target;
  asm volatile("rep stosb" : "+D"(target), "+c"(count) : "a"(value) : "memory");
  return out;
}
}
