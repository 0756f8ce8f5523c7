/*
 * Turns a record format such as (1X,I3) into a tree of nodes and writes a list of items through it
 * as text. Format runs the Parser at construction, and format_of keeps the parsed result by its
 * text, so a repeated write skips the parsing. edit_records hands the tree to a Writer, which
 * walks it in order, takes the next item at each data descriptor and appends to the caller's
 * string. A malformed format or an item of the wrong type throws std::logic_error.
 */
#include "kinetics/records/format.hpp"

#include <cctype>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "kinetics/records/edit.hpp"

namespace kin {
namespace {

using detail::Node;

// Recursive descent over one position, pos_: parse_list reads items up to a ')', and parse_item
// calls parse_list again for a nested group. The text is viewed, not copied, so it must outlive
// the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::vector<Node> parse() {
    skip_blanks();
    expect('(');
    std::vector<Node> list = parse_list();
    expect(')');
    skip_blanks();
    if (pos_ != s_.size()) fail("text after the closing parenthesis");
    return list;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::logic_error("bad record format " + std::string(s_) + ": " + what);
  }
  void skip_blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Gives a null character at the end of the text. No descriptor matches it, so a format without
  // its closing ')' fails in parse_item instead of looping in parse_list.
  char peek() {
    skip_blanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++pos_;
  }
  // Does not skip blanks first, so I3 parses but I 3 fails.
  int number() {
    int n = 0;
    bool any = false;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      n = n * 10 + (s_[pos_++] - '0');
      any = true;
    }
    if (!any) fail("a number was expected");
    return n;
  }

  // Stops in front of the ')' and leaves it for the caller's expect. Commas are optional: 2/,1X
  // and 2/1X give the same list.
  std::vector<Node> parse_list() {
    std::vector<Node> list;
    while (true) {
      char c = peek();
      if (c == ')') return list;
      if (c == ',') {
        ++pos_;
        continue;
      }
      list.push_back(parse_item());
    }
  }

  // A leading number is the repeat count, 1 when absent: 3F8.2 gives Fixed with repeat 3, w 8 and
  // d 2.
  Node parse_item() {
    Node node;
    int count = 1;
    bool counted = false;
    if (std::isdigit(static_cast<unsigned char>(peek()))) {
      count = number();
      counted = true;
    }
    char c = peek();
    ++pos_;
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case '\'':
        node.kind = Node::Literal;
        node.text = literal();
        if (counted) fail("a count before a literal needs parentheses");
        return node;
      case 'X':
        node.kind = Node::Skip;
        node.repeat = count;
        return node;
      case '/':
        node.kind = Node::Slash;
        node.repeat = count;
        return node;
      case '$':
        node.kind = Node::Dollar;
        return node;
      case '(':
        node.kind = Node::Group;
        node.repeat = count;
        node.children = parse_list();
        expect(')');
        return node;
      case 'F':
      case 'G':
        node.kind = std::toupper(static_cast<unsigned char>(c)) == 'F' ? Node::Fixed : Node::General;
        node.repeat = count;
        node.w = number();
        expect('.');
        node.d = number();
        return node;
      case 'I':
        node.kind = Node::Integer;
        node.repeat = count;
        node.w = number();
        return node;
      case 'A':
        node.kind = Node::Character;
        node.repeat = count;
        // A without a width writes the whole value (w = 0).
        node.w = std::isdigit(static_cast<unsigned char>(peek())) ? number() : 0;
        return node;
      default:
        fail("unknown edit descriptor");
    }
  }

  // Starts just after the opening quote; blanks count as text here. A doubled quote stands for
  // one: 'it''s' gives it's.
  std::string literal() {
    std::string text;
    while (true) {
      if (pos_ >= s_.size()) fail("unterminated literal");
      char c = s_[pos_++];
      if (c == '\'') {
        if (pos_ < s_.size() && s_[pos_] == '\'') {
          text += '\'';
          ++pos_;
          continue;
        }
        return text;
      }
      text += c;
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Runs a write statement over the parsed format.
class Writer {
 public:
  Writer(std::string& out, std::span<const Item> items) : out_(out), items_(items) {}

  // Returns true when a trailing $ left the record open. After the last item the walk goes on to
  // the next data descriptor, so literals in between are still written. With (1X,I3) and the items
  // 7 and 8, the first pass writes 7, the loop ends the record, and a second pass from index 0
  // writes 8.
  bool run(const std::vector<Node>& format) {
    bool done = !run_list(format, 0);
    if (!done) {
      // Reversion: while items remain, end the record and resume at the last group of
      // the outer level with its repeat count (or at the start when there is none).
      size_t resume = 0;
      for (size_t i = 0; i < format.size(); ++i)
        if (format[i].kind == Node::Group) resume = i;
      while (next_ < items_.size()) {
        size_t before = next_;
        end_record();
        if (!run_list(format, resume)) break;
        if (next_ == before) break;  // no data descriptor: nothing would ever consume items
      }
    }
    if (!dollar_) end_record();
    return dollar_;
  }

 private:
  void end_record() { out_.append(RECORD_END); }

  // Returns false when the list ran out at a data descriptor.
  bool run_list(const std::vector<Node>& list, size_t from) {
    for (size_t i = from; i < list.size(); ++i)
      if (!run_node(list[i])) return false;
    return true;
  }

  bool run_node(const Node& node) {
    switch (node.kind) {
      case Node::Literal:
        out_.append(node.text);
        // Output after a $ cancels it: the record stays open only when nothing follows the $.
        dollar_ = false;
        return true;
      case Node::Skip:
        out_.append(static_cast<size_t>(node.repeat), ' ');
        dollar_ = false;
        return true;
      case Node::Slash:
        for (int k = 0; k < node.repeat; ++k) end_record();
        dollar_ = false;
        return true;
      case Node::Dollar:
        dollar_ = true;
        return true;
      case Node::Group:
        for (int k = 0; k < node.repeat; ++k)
          if (!run_list(node.children, 0)) return false;
        return true;
      default:
        for (int k = 0; k < node.repeat; ++k) {
          // Tested before each repetition: 3I4 with two items writes both, then the false result
          // stops every enclosing list as well.
          if (next_ >= items_.size()) return false;
          edit(node, items_[next_++]);
          dollar_ = false;
        }
        return true;
    }
  }

  // The item must hold exactly the type its descriptor takes: an int under F or G is not converted
  // but throws.
  void edit(const Node& node, const Item& item) {
    switch (node.kind) {
      case Node::Integer:
        if (auto* v = std::get_if<int>(&item)) return edit_integer(out_, *v, node.w);
        break;
      case Node::Fixed:
        if (auto* v = std::get_if<double>(&item)) return edit_fixed(out_, *v, node.w, node.d);
        break;
      case Node::General:
        if (auto* v = std::get_if<double>(&item)) return edit_general(out_, *v, node.w, node.d);
        break;
      case Node::Character:
        if (auto* v = std::get_if<std::string_view>(&item)) return edit_character(out_, *v, node.w);
        break;
      default:
        break;
    }
    throw std::logic_error("record item does not match its edit descriptor");
  }

  std::string& out_;
  std::span<const Item> items_;
  size_t next_ = 0;
  bool dollar_ = false;
};

}  // namespace

Format::Format(std::string_view text) : text_(text), items_(Parser(text).parse()) {}

namespace {
// The cache is keyed by the text itself, not by its address: a format built at run time
// may later occupy the address of another.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

// The reference stays valid as the cache grows, because unordered_map does not move its elements
// on a rehash. A format that fails to parse throws before emplace and leaves no entry.
const Format& format_of(const char* text) {
  static std::unordered_map<std::string, Format, TextHash, std::equal_to<>> cache;
  std::string_view key(text);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(std::string(key), Format(key)).first;
  return it->second;
}

bool edit_records(std::string& out, const Format& format, std::span<const Item> items) {
  return Writer(out, items).run(format.items());
}

}  // namespace kin
