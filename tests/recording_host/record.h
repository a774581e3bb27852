// The record a recording host keeps of a module's session: one line per call the module makes into the SDK
// (its arguments and what it was given back), per callback the host makes into the module, and per saved line.
// It is written the same way on every platform: handles by the number the host gave them, numbers in full
// precision, so that two records of one session compare as text.
#pragma once

#include "OrbiterAPI.h"

namespace rec {

// A handle the host gives out: the record names it by its number.
struct Object {
  int id;
};
Object *NewObject();
void *NewHandle();

// One line of the record: "name(arg, arg, ...)" and, for a call that returns, " -> value". It enters the record
// whole when it goes out of scope, after any line of a call made meanwhile.
class Line {
 public:
  explicit Line(const char *name);
  ~Line();
  Line &operator<<(double x);
  Line &operator<<(float x) { return *this << static_cast<double>(x); }
  Line &operator<<(int x);
  Line &operator<<(unsigned int x) { return Unsigned(x); }
  Line &operator<<(unsigned long x) { return Unsigned(x); }
  Line &operator<<(unsigned short x) { return Unsigned(x); }
  Line &operator<<(bool x);
  Line &operator<<(const char *text);
  Line &operator<<(const void *handle);
  Line &operator<<(const VECTOR3 &v);
  Line &operator<<(const COLOUR4 &c);
  Line &Unsigned(unsigned long long x);
  Line &Text(const char *text);  // as it is, not quoted
  template <class T>
  T Returns(T value) {
    Text(") -> ");
    returned_ = true;
    *this << value;
    return value;
  }

 private:
  void Put(const char *text);
  void Separate();

  char text_[1024];
  size_t length_ = 0;
  bool first_ = true;
  bool returned_ = false;
};

// Appended as it is: a line of its own.
void Note(const char *text);
// The record so far, and writing it to a file (false: it could not be written).
const char *Text();
bool WriteTo(const char *path);

}  // namespace rec
