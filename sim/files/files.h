// Room files/ (docs/simulator-core.md, "The rooms of sim/"): the files under the root folder and the text
// helpers; it uses no other room.
//
// Files as the SDK hands them to a module: FILEHANDLE is a File*. A file opened for reading is read whole
// into lines when it is opened; one opened for writing is a stream. Scenario blocks are files too: a File
// over the lines of one vessel's block, so that oapiReadScenario_nextline can never read past its END.
//
// Names given by a module are relative to a PathRoot folder of the root folder, with '\' read as '/'. A
// name that is absolute or climbs out of its folder ("..") is refused: the stand-in never reads or writes
// outside its root folder.
#pragma once

#include <OrbiterAPI.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sim {

class File {
 public:
  struct Line {
    int number;  // 1-based line number in the file
    std::string text;
  };

  // A file read whole; `found` tells whether it could be read (a file that is not there reads as empty).
  static std::unique_ptr<File> Read(const std::filesystem::path &path, FileAccessMode mode);
  static std::unique_ptr<File> FromText(const std::string &text, std::string label);
  // A view of lines of another file, ending at the first END line (or after the last line).
  static std::unique_ptr<File> Block(std::vector<Line> lines, std::string label);
  // A file to be written: what is written collects in memory and goes to the file at Commit, through
  // SafeFile (sim/files/safe_file.h), so that the file is replaced whole or not at all. FILE_APP starts with
  // the file's present text.
  static std::unique_ptr<File> Write(const std::filesystem::path &path, FileAccessMode mode);

  FileAccessMode mode() const { return mode_; }
  bool reading() const { return mode_ == FILE_IN || mode_ == FILE_IN_ZEROONFAIL; }
  bool found() const { return found_; }
  const std::string &label() const { return label_; }  // the path, or what the text is
  const std::vector<Line> &lines() const { return lines_; }

  // oapiReadScenario_nextline: the next line with its ';' comment and surrounding blanks stripped, in a
  // buffer that the next call overwrites; nullptr at END (any case) or at the end of the lines, and ever
  // after. line_number() is the line last returned (or the END line).
  char *NextLine();
  int line_number() const { return last_line_; }
  void Rewind();

  std::ostream *out() { return out_ ? &*out_ : nullptr; }
  // The text written as the file; throws sim::Error "cannot write PATH: why". Once only.
  void Commit();
  bool committed() const { return committed_; }

 private:
  File() = default;

  FileAccessMode mode_ = FILE_IN;
  bool found_ = false;
  std::string label_;
  std::vector<Line> lines_;
  size_t cursor_ = 0;
  bool at_end_ = false;
  int last_line_ = 0;
  std::string buffer_;
  std::optional<std::ostringstream> out_;
  std::filesystem::path path_;
  bool committed_ = false;
};

// The text of the regular file `path`, opened once without waiting on it (a named pipe is refused, not read) and
// checked as opened, of at most `max_bytes`; nothing, with the reason in words in `why` ("it is a folder, not a
// regular file", strerror's for a file that cannot be opened) otherwise. `check`, when given, looks further at
// what was opened (its descriptor) and says why it is refused, or nothing.
std::optional<std::string> ReadRegularFile(const std::filesystem::path &path, std::size_t max_bytes, std::string *why,
                                           const std::function<std::string(int fd)> &check = {});

// The text with a ';' comment removed and blanks (space, tab, CR, LF) stripped at both ends.
std::string StripComment(const std::string &line);
std::string Trim(const std::string &s);
bool EqualsNoCase(const std::string &a, const std::string &b);
std::string Lower(std::string s);    // ASCII letters in lower case
std::string Slashes(std::string s);  // every backslash as a slash
bool StartsWithNoCase(const std::string &s, const std::string &prefix);

// `name` as a path below some folder: '\' read as '/', empty components dropped. Nothing for an absolute
// name or one that climbs out ("..").
std::optional<std::filesystem::path> SafeRelativePath(const std::string &name);

// <root>/<folder>/<name>, '\' read as '/', found without regard to case when the exact name is not there (the
// real simulator runs on a case-blind file system). Absolute names and ".." are refused.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path &root, const std::string &folder,
                                              const std::string &name);

// The folder of a PathRoot below the root folder; nothing for a value outside the enumeration.
std::optional<std::filesystem::path> RootFolder(const std::filesystem::path &root, int path_root);

// --- Items "Label = value" (the reader behind oapiReadItem_*) ---
// Every call searches the file from its first line; ';' starts a comment; a line END_PARSE ends the search.
// The label is the text before the first '=' without trailing blanks, compared without regard to case; the
// first line with the label wins. Returns its value (without leading blanks), or nothing when the label is
// not there or its value is empty. `line` receives the number of the line found.
std::optional<std::string> FindItem(const File &f, const std::string &label, int *line = nullptr);
// "%d" parsing: leading blanks, a sign, digits; the rest is ignored ("12abc" is 12, "1.5" is 1). A value
// without digits, or out of the range of int, is refused (the value is left as it was).
bool ReadItemInt(const File &f, const std::string &label, int &value);
bool ReadItemFloat(const File &f, const std::string &label, double &value);        // "%lf"
bool ReadItemBool(const File &f, const std::string &label, bool &value);           // prefix true/false, any case
bool ReadItemVec(const File &f, const std::string &label, VECTOR3 &value);         // exactly three numbers
bool ReadItemString(const File &f, const std::string &label, std::string &value);  // the first word

// A decimal number as a person writes it ("0.02", "-3", "1.5e3"), finite, and nothing else: no blanks, no
// "nan" or "inf", no hexadecimal ("0x10"), which strtod would all take. The one grammar of the runner's options
// and of the class files' numbers.
std::optional<double> ParseDecimal(const std::string &text);
// Every whitespace-separated field a ParseDecimal number; nothing otherwise.
std::optional<std::vector<double>> ParseDecimals(const std::string &text);

// Numbers from text: every whitespace-separated field must be a number. Nothing otherwise.
std::optional<std::vector<double>> ParseNumbers(const std::string &text);
std::optional<double> ParseDouble(const std::string &text);         // one number, and nothing after it but blanks
std::optional<long long> ParseLeadingInt(const std::string &text);  // "%d"-like, see ReadItemInt

}  // namespace sim
