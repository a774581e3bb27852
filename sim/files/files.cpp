/*
 * Holds text files as numbered lines in memory and reads "label = value" items, paths and numbers
 * out of them. A File opened for reading takes its whole text at once; NextLine then walks it with
 * a cursor, while FindItem searches all its lines and leaves that cursor alone. A File opened for
 * writing gathers its output in memory, and the disk is touched only by Commit. The ReadItem
 * functions go through FindItem and a parser, and set their output only on success. The parsers
 * differ in strictness: some take a number at the start of a text, others demand that the whole
 * text be one.
 */
#include "sim/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "sim/files/safe_file.h"

namespace sim {

namespace {

// The carriage return counts as blank, so Trim also takes the "\r" that SplitLines leaves at the
// end of a line with Windows line ends.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<File::Line> SplitLines(const std::string &text) {
  std::vector<File::Line> lines;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) lines.push_back({++number, line});
  return lines;
}

// strtod without locale surprises on a C string; nothing when no number starts here or it is not finite.
std::optional<double> LeadingDouble(const char *s, const char **end) {
  char *e = nullptr;
  errno = 0;
  double d = std::strtod(s, &e);
  // strtod signals a range error only through errno, hence the reset before the call. "inf" and
  // "nan" parse without an error and are turned away by isfinite. `*end` is written only on
  // success.
  if (e == s || errno == ERANGE || !std::isfinite(d)) return std::nullopt;
  if (end) *end = e;
  return d;
}

}  // namespace

// Never returns null: a path that is missing, is no regular file or cannot be opened gives a File
// without lines whose found_ keeps its initial value.
std::unique_ptr<File> File::Read(const std::filesystem::path &path, FileAccessMode mode) {
  std::unique_ptr<File> f(new File);
  f->mode_ = mode;
  f->label_ = path.string();
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      f->lines_ = SplitLines(text.str());
      f->found_ = true;
    }
  }
  return f;
}

std::unique_ptr<File> File::FromText(const std::string &text, std::string label) {
  std::unique_ptr<File> f(new File);
  f->mode_ = FILE_IN;
  f->label_ = std::move(label);
  f->lines_ = SplitLines(text);
  f->found_ = true;
  return f;
}

// The lines keep the numbers they came with, so last_line_ still refers to the text the block was
// cut from, where FromText counts from 1.
std::unique_ptr<File> File::Block(std::vector<Line> lines, std::string label) {
  std::unique_ptr<File> f(new File);
  f->mode_ = FILE_IN;
  f->label_ = std::move(label);
  f->lines_ = std::move(lines);
  f->found_ = true;
  return f;
}

std::unique_ptr<File> File::Write(const std::filesystem::path &path, FileAccessMode mode) {
  std::unique_ptr<File> f(new File);
  f->mode_ = mode;
  f->label_ = path.string();
  f->path_ = path;
  f->out_.emplace();
  // Appending starts from a copy of the present content, because Commit hands over the whole text
  // and not just the added part.
  if (mode == FILE_APP) {
    std::ifstream in(path, std::ios::binary);
    if (in) *f->out_ << in.rdbuf();
  }
  f->found_ = WhyNotWritable(path).empty();
  return f;
}

void File::Commit() {
  if (!out_ || committed_) return;
  // Set before the write, so a second call does nothing even if the first one ended in an
  // exception.
  committed_ = true;
  WriteFileSafely(path_, out_->view());
}

// The pointer leads into buffer_, so the next call overwrites what it shows. Blank and
// comment-only lines come back as empty strings; null means the end, either of the lines or at a
// line "END" in any case. That end is sticky until Rewind, and the END line itself is counted in
// last_line_.
char *File::NextLine() {
  if (at_end_ || !reading()) return nullptr;
  if (cursor_ >= lines_.size()) {
    at_end_ = true;
    return nullptr;
  }
  const Line &line = lines_[cursor_++];
  last_line_ = line.number;
  buffer_ = StripComment(line.text);
  if (EqualsNoCase(buffer_, "END")) {
    at_end_ = true;
    return nullptr;
  }
  return buffer_.data();
}

void File::Rewind() {
  cursor_ = 0;
  at_end_ = false;
  last_line_ = 0;
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Without a ';' find gives npos and substr keeps the whole line. "Mass = 5 ; kg" becomes "Mass =
// 5".
std::string StripComment(const std::string &line) { return Trim(line.substr(0, line.find(';'))); }

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool EqualsNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool StartsWithNoCase(const std::string &s, const std::string &prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Refuses an absolute name, any ".." part (even in "a/../b") and any colon, which would name a
// drive. Empty and "." parts drop out, so "a\.\b//c" gives a/b/c, and an empty name gives an empty
// path rather than nothing.
std::optional<std::filesystem::path> SafeRelativePath(const std::string &name) {
  std::string slashed = name;
  for (char &c : slashed) {
    if (c == '\\') c = '/';
  }
  if (!slashed.empty() && slashed[0] == '/') return std::nullopt;
  std::filesystem::path out;
  std::istringstream parts(slashed);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find(':') != std::string::npos) return std::nullopt;
    out /= part;
  }
  return out;
}

// Walks from the root one part at a time, taking the exact spelling where it exists and otherwise
// a name that differs only in case. There is no going back: once a folder is chosen, a sibling
// spelled in another case is not tried.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path &root, const std::string &folder,
                                              const std::string &name) {
  std::string rel = Slashes(name);
  if (rel.empty() || rel.front() == '/' || rel.find(':') != std::string::npos) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto &p : {folder, rel}) {
    std::istringstream in(p);
    std::string part;
    while (std::getline(in, part, '/')) {
      if (part.empty() || part == ".") continue;
      if (part == "..") return std::nullopt;  // never outside the root folder
      parts.push_back(part);
    }
  }
  std::error_code ec;
  std::filesystem::path cur = root;
  for (const auto &part : parts) {
    std::filesystem::path exact = cur / part;
    if (std::filesystem::exists(exact, ec)) {
      cur = exact;
      continue;
    }
    std::optional<std::filesystem::path> match;
    const std::string want = Lower(part);
    for (std::filesystem::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
      const std::filesystem::path candidate = it->path();
      // Directory order is unspecified, so among several matches the smallest path wins and the
      // result stays the same from run to run.
      if (Lower(candidate.filename().string()) == want && (!match || candidate < *match)) match = candidate;
    }
    if (!match) return std::nullopt;
    cur = *match;
  }
  if (!std::filesystem::is_regular_file(cur, ec)) return std::nullopt;
  return cur;
}

std::optional<std::filesystem::path> RootFolder(const std::filesystem::path &root, int path_root) {
  switch (path_root) {
    case ROOT:
      return root;
    case CONFIG:
      return root / "Config";
    case SCENARIOS:
      return root / "Scenarios";
    case TEXTURES:
      return root / "Textures";
    case TEXTURES2:
      return root / "Textures2";
    case MESHES:
      return root / "Meshes";
    case MODULES:
      return root / "Modules";
    default:
      return std::nullopt;
  }
}

// The first line with the label decides: if its value is empty the search ends with nothing,
// though line_number is already set. The split is at the first '=', so "A = b=c" gives "b=c".
// END_PARSE must match in case, unlike the labels.
std::optional<std::string> FindItem(const File &f, const std::string &label, int *line_number) {
  for (const File::Line &line : f.lines()) {
    std::string text = StripComment(line.text);
    if (text == "END_PARSE") break;
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    if (!EqualsNoCase(Trim(text.substr(0, eq)), label)) continue;
    if (line_number) *line_number = line.number;
    std::string value = Trim(text.substr(eq + 1));
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<long long> ParseLeadingInt(const std::string &text) {
  const char *s = text.c_str();
  char *end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  // The limits are those of int, so ReadItemInt can narrow the result without loss. Text after the
  // digits is ignored: "3.7" gives 3.
  if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return v;
}

std::optional<double> ParseDouble(const std::string &text) {
  std::string t = Trim(text);
  const char *end = nullptr;
  auto d = LeadingDouble(t.c_str(), &end);
  // `end` points into t, which therefore has to be a named local that outlives the call. Anything
  // left after the number refuses the text.
  if (!d || *end != '\0') return std::nullopt;
  return d;
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path &path, std::size_t max_bytes, std::string *why,
                                           const std::function<std::string(int fd)> &check) {
  const auto refuse = [&](const std::string &reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before fstat can tell
  // that it is no regular file. The later checks use the descriptor, not the path, so they concern
  // the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return refuse(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return refuse("it is a folder, not a regular file");
  if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file");
  if (static_cast<std::size_t>(st.st_size) > max_bytes)
    return refuse("it is larger than the " + std::to_string(max_bytes >> 20) + " MiB such a file can be");
  // The caller's check runs after the type and size tests and before the first read. It must leave
  // the descriptor open and its offset unmoved, since reading goes on from there.
  if (check) {
    if (std::string reason = check(fd); !reason.empty()) return refuse(reason);
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::strerror(errno));
    if (n == 0) break;
    // The size from fstat is only a snapshot; a file that grows meanwhile is stopped here before
    // the text exceeds max_bytes.
    if (text.size() + static_cast<std::size_t>(n) > max_bytes) return refuse("it grew past its size while read");
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// The form is checked by hand before strtod sees the text, which keeps out blanks, hexadecimal
// numbers, "inf" and "nan". Digits on either side of the point suffice: "5." and ".5" pass, "."
// does not.
std::optional<double> ParseDecimal(const std::string &text) {
  size_t i = 0;
  const size_t n = text.size();
  const auto digits = [&] {
    const size_t from = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < n && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  errno = 0;
  const double value = std::strtod(text.c_str(), nullptr);
  // A number too small for a double that comes out as zero is accepted, so "1e-400" gives 0, while
  // "1e400" overflows to infinity and is refused.
  if (!std::isfinite(value) || (errno == ERANGE && value != 0)) return std::nullopt;
  return value;
}

namespace {

// Every whitespace-separated field of `text` through `parse`; nothing when one is no number.
std::optional<std::vector<double>> Fields(const std::string &text,
                                          std::optional<double> (*parse)(const std::string &)) {
  // A text without fields gives an empty vector, not nothing, so a caller that needs a certain
  // count has to test the size.
  std::vector<double> out;
  std::istringstream in(text);
  std::string field;
  while (in >> field) {
    auto d = parse(field);
    if (!d) return std::nullopt;
    out.push_back(*d);
  }
  return out;
}

}  // namespace

std::optional<std::vector<double>> ParseDecimals(const std::string &text) { return Fields(text, ParseDecimal); }

// Looser than ParseDecimals: whatever finite number strtod reads is taken, so "0x10" counts as 16.
std::optional<std::vector<double>> ParseNumbers(const std::string &text) { return Fields(text, ParseDouble); }

bool ReadItemInt(const File &f, const std::string &label, int &value) {
  auto text = FindItem(f, label);
  if (!text) return false;
  auto v = ParseLeadingInt(*text);
  if (!v) return false;
  value = static_cast<int>(*v);
  return true;
}

bool ReadItemFloat(const File &f, const std::string &label, double &value) {
  auto text = FindItem(f, label);
  if (!text) return false;
  // The null end pointer means trailing text goes unnoticed: "5 kg" reads as 5.
  auto d = LeadingDouble(text->c_str(), nullptr);
  if (!d) return false;
  value = *d;
  return true;
}

bool ReadItemBool(const File &f, const std::string &label, bool &value) {
  auto text = FindItem(f, label);
  if (!text) return false;
  // Only the beginning is compared, so "TRUEish" is true as well; "1" and "0" are no booleans
  // here.
  if (StartsWithNoCase(*text, "true")) {
    value = true;
    return true;
  }
  if (StartsWithNoCase(*text, "false")) {
    value = false;
    return true;
  }
  return false;
}

bool ReadItemVec(const File &f, const std::string &label, VECTOR3 &value) {
  auto text = FindItem(f, label);
  if (!text) return false;
  const char *s = text->c_str();
  // Filled first and copied at the end, so a vector with fewer than three numbers leaves `value`
  // untouched. Each round moves s past the number just read, and strtod skips the white space
  // before the next; a comma between them fails.
  VECTOR3 v;
  for (double &c : v.data) {
    auto d = LeadingDouble(s, &s);
    if (!d) return false;
    c = *d;
  }
  value = v;
  return true;
}

bool ReadItemString(const File &f, const std::string &label, std::string &value) {
  auto text = FindItem(f, label);
  if (!text) return false;
  // Takes the first word only: "Name = Big ship" gives "Big".
  std::istringstream in(*text);
  in >> value;
  return true;
}

}  // namespace sim
