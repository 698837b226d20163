#pragma once
// TSharedText: a text that many objects hold with the same value (a schema, an owner role, a
// column's type). Equal texts share one copy: a large schema holds the same few schema,
// role and type names hundreds of thousands of times. Empty, it takes one null pointer.
//
// The shared copies are kept for the life of the program, so a reference taken from str()
// never dangles. They are names and type texts, of which a schema has few distinct ones; a
// text that differs for every object (a definition, a default) belongs in TOptionalText.
// Sharing is safe from any thread.

#include <string>
#include <string_view>

namespace vex {

class TSharedText {
public:
  TSharedText() = default;
  TSharedText(std::string_view text) : fText(Share(text)) {}
  TSharedText(const std::string &text) : fText(Share(text)) {}
  TSharedText(const char *text) : fText(Share(text)) {}

  TSharedText &operator=(std::string_view text) {
    fText = Share(text);
    return *this;
  }
  TSharedText &operator=(const std::string &text) { return *this = std::string_view(text); }
  TSharedText &operator=(const char *text) { return *this = std::string_view(text); }

  const std::string &str() const { return fText != nullptr ? *fText : Empty(); }
  operator const std::string &() const { return str(); }
  const char *c_str() const { return str().c_str(); }
  bool empty() const { return fText == nullptr; }
  std::size_t size() const { return str().size(); }
  void clear() { fText = nullptr; }
  TSharedText &operator+=(const std::string &tail) { return *this = str() + tail; }

  // Equal texts share one copy: equality is a comparison of pointers.
  friend bool operator==(const TSharedText &a, const TSharedText &b) { return a.fText == b.fText; }
  friend bool operator==(const TSharedText &a, const std::string &b) { return a.str() == b; }
  friend bool operator==(const TSharedText &a, const char *b) { return a.str() == b; }
  friend std::string operator+(const TSharedText &a, const std::string &b) { return a.str() + b; }
  friend std::string operator+(const std::string &a, const TSharedText &b) { return a + b.str(); }
  friend std::string operator+(const TSharedText &a, const char *b) { return a.str() + b; }
  friend std::string operator+(const char *a, const TSharedText &b) { return a + b.str(); }
  friend std::string operator+(const TSharedText &a, char b) { return a.str() + b; }
  friend std::string operator+(char a, const TSharedText &b) { return a + b.str(); }

private:
  static const std::string &Empty();
  // The shared copy of TEXT; null for an empty text.
  static const std::string *Share(std::string_view text);

  const std::string *fText = nullptr;
};

} // namespace vex
