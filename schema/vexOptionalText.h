#pragma once
// TOptionalText: a text that most objects leave empty. It takes one pointer until it is
// set, where a std::string takes four words; a large schema holds hundreds of thousands of
// columns whose collation, domain, identity and definition texts are all empty.

#include <memory>
#include <string>
#include <utility>

namespace vex {

class TOptionalText {
public:
  TOptionalText() = default;
  TOptionalText(std::string text) { Assign(std::move(text)); }
  TOptionalText(const char *text) { Assign(text); }
  TOptionalText(const TOptionalText &other) { Assign(other.str()); }
  TOptionalText(TOptionalText &&) noexcept = default;
  TOptionalText &operator=(const TOptionalText &other) {
    if (this != &other)
      Assign(other.str());
    return *this;
  }
  TOptionalText &operator=(TOptionalText &&) noexcept = default;
  TOptionalText &operator=(std::string text) {
    Assign(std::move(text));
    return *this;
  }
  TOptionalText &operator=(const char *text) {
    Assign(text);
    return *this;
  }

  const std::string &str() const { return fText ? *fText : Empty(); }
  operator const std::string &() const { return str(); }
  const char *c_str() const { return str().c_str(); }
  bool empty() const { return !fText || fText->empty(); }
  std::size_t size() const { return str().size(); }
  void clear() { Assign({}); }
  TOptionalText &operator+=(const std::string &tail) {
    Assign(str() + tail);
    return *this;
  }

  friend bool operator==(const TOptionalText &a, const TOptionalText &b) { return a.str() == b.str(); }
  friend bool operator==(const TOptionalText &a, const std::string &b) { return a.str() == b; }
  friend bool operator==(const TOptionalText &a, const char *b) { return a.str() == b; }
  friend std::string operator+(const TOptionalText &a, const std::string &b) { return a.str() + b; }
  friend std::string operator+(const std::string &a, const TOptionalText &b) { return a + b.str(); }
  friend std::string operator+(const TOptionalText &a, const char *b) { return a.str() + b; }
  friend std::string operator+(const char *a, const TOptionalText &b) { return a + b.str(); }
  friend std::string operator+(const TOptionalText &a, char b) { return a.str() + b; }
  friend std::string operator+(char a, const TOptionalText &b) { return a + b.str(); }

private:
  static const std::string &Empty() {
    static const std::string empty;
    return empty;
  }
  // An emptied text keeps its string, so a reference taken from str() stays valid.
  void Assign(std::string text) {
    if (fText)
      *fText = std::move(text);
    else if (!text.empty())
      fText = std::make_unique<std::string>(std::move(text));
  }

  std::unique_ptr<std::string> fText;
};

} // namespace vex
