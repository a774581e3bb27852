#include "record.h"

#include <cstdio>
#include <cstring>

namespace rec {

namespace {

// The record of one session is a few hundred kilobytes; what does not fit is cut, and says so.
const size_t kRecordSize = 4 << 20;
char record[kRecordSize];
size_t length = 0;
bool cut = false;

const int kMaxObjects = 4096;
Object objects[kMaxObjects];
int object_count = 0;

void Append(const char *text) {
  const size_t n = std::strlen(text);
  if (length + n + 1 >= kRecordSize) {
    cut = true;
    return;
  }
  std::memcpy(record + length, text, n);
  length += n;
  record[length] = '\0';
}

// %.17g, with the exponent in at least two digits as C99 has it: msvcrt.dll writes three ("1e-005").
void FormatDouble(char *text, size_t size, double x) {
  std::snprintf(text, size, "%.17g", x);
  char *e = std::strchr(text, 'e');
  if (e && (e[1] == '+' || e[1] == '-') && e[2] == '0' && e[3] && e[4])
    std::memmove(e + 2, e + 3, std::strlen(e + 3) + 1);
}

}  // namespace

Object *NewObject() {
  if (object_count == kMaxObjects) return nullptr;
  Object *o = &objects[object_count];
  o->id = ++object_count;
  return o;
}

void *NewHandle() { return NewObject(); }

Line::Line(const char *name) {
  text_[0] = '\0';
  Put(name);
  Put("(");
}

Line::~Line() {
  Put(returned_ ? "\n" : ")\n");
  Append(text_);
}

void Line::Put(const char *text) {
  const size_t n = std::strlen(text);
  if (length_ + n + 2 >= sizeof text_) return;  // a line this long says enough
  std::memcpy(text_ + length_, text, n + 1);
  length_ += n;
}

Line &Line::Text(const char *text) {
  Put(text);
  return *this;
}

// Separates the arguments; the returned value follows " -> " without one.
void Line::Separate() {
  if (!first_ && !returned_) Put(", ");
  first_ = false;
}

Line &Line::operator<<(double x) {
  Separate();
  char text[40];
  FormatDouble(text, sizeof text, x);
  Put(text);
  return *this;
}

Line &Line::operator<<(int x) {
  Separate();
  char text[16];
  std::snprintf(text, sizeof text, "%d", x);
  Put(text);
  return *this;
}

Line &Line::Unsigned(unsigned long long x) {
  Separate();
  char text[24];
  // Through an unsigned int and a second half, which every C runtime formats alike.
  if (x >> 32) {
    std::snprintf(text, sizeof text, "0x%x%08x", static_cast<unsigned>(x >> 32), static_cast<unsigned>(x));
  } else {
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(x));
  }
  Put(text);
  return *this;
}

Line &Line::operator<<(bool x) {
  Separate();
  Put(x ? "true" : "false");
  return *this;
}

Line &Line::operator<<(const char *text) {
  Separate();
  if (!text) {
    Put("null");
    return *this;
  }
  Put("\"");
  Put(text);
  Put("\"");
  return *this;
}

Line &Line::operator<<(const void *handle) {
  Separate();
  if (!handle) {
    Put("null");
    return *this;
  }
  const Object *o = static_cast<const Object *>(handle);
  if (o >= objects && o < objects + object_count) {
    char text[16];
    std::snprintf(text, sizeof text, "#%d", o->id);
    Put(text);
  } else {
    Put("ptr");  // the module's own memory, which has no name
  }
  return *this;
}

Line &Line::operator<<(const VECTOR3 &v) {
  Separate();
  char x[40], y[40], z[40];
  FormatDouble(x, sizeof x, v.x);
  FormatDouble(y, sizeof y, v.y);
  FormatDouble(z, sizeof z, v.z);
  char text[128];
  std::snprintf(text, sizeof text, "(%s %s %s)", x, y, z);
  Put(text);
  return *this;
}

Line &Line::operator<<(const COLOUR4 &c) {
  Separate();
  char r[40], g[40], b[40], a[40];
  FormatDouble(r, sizeof r, static_cast<double>(c.r));
  FormatDouble(g, sizeof g, static_cast<double>(c.g));
  FormatDouble(b, sizeof b, static_cast<double>(c.b));
  FormatDouble(a, sizeof a, static_cast<double>(c.a));
  char text[168];
  std::snprintf(text, sizeof text, "(%s %s %s %s)", r, g, b, a);
  Put(text);
  return *this;
}

void Note(const char *text) {
  Append(text);
  Append("\n");
}

const char *Text() { return record; }

bool WriteTo(const char *path) {
  if (cut) Append("... the record was cut here: it outgrew its buffer\n");
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  const bool whole = std::fwrite(record, 1, length, f) == length;
  return std::fclose(f) == 0 && whole;
}

}  // namespace rec
