/*
 * Reads a text form description into a root component and writes one back out. Reading runs in two
 * stages: Lexer and Parser turn the text into a tree of ObjectNode, Assignment and Value, and
 * Applier then checks the root's class, creates child components, sets properties through type
 * info, and resolves component references once every object exists. If applying fails, Applier
 * deletes what it created and clears the root's fields. Writer goes the other way, walking
 * published properties into the same syntax that the parser accepts. ReadForm and WriteForm are
 * the entry points.
 */
#include "FormDesc.hpp"
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "TypInfo.hpp"

// The description is parsed whole into a tree first, so a malformed text creates
// nothing; the tree is then applied to the root, and a fault found while applying
// (unknown class or property, wrong value) frees what was made.

namespace {

// Compares byte by byte through tolower on unsigned char, so only single-byte letters fold;
// strings of different length never match.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Every parse and apply error passes through here, so each message starts with "Line N: ".
[[noreturn]] void Fail(int Line, const std::string& Msg) {
  throw EReadError(AnsiString("Line " + std::to_string(Line) + ": " + Msg));
}

// ---------------------------------------------------------------------------
// The tree.
struct Value;
// Declared ahead because CollectionItem holds Assignments, Assignment holds a Value, and Value
// holds CollectionItems.
struct Assignment;
struct CollectionItem {
  int line = 0;
  std::vector<Assignment> props;
};
// kind says which one field is meaningful; the other fields keep their defaults.
struct Value {
  enum Kind { Int, Float, String, Ident, SetOf, List, Collection, Binary } kind = Int;
  int line = 0;
  int64_t i = 0;
  double f = 0;
  std::string s;  // String text, Ident name, Binary bytes
  std::vector<std::string> names;  // SetOf
  std::vector<Value> items;  // List
  std::vector<CollectionItem> coll;  // Collection
};
// path may be dotted, such as Font.Style; Apply walks it down to the sub-object.
struct Assignment {
  std::string path;
  int line = 0;
  Value value;
};
// name stays empty when the text gives only a class, as in "object TButton".
struct ObjectNode {
  std::string name, cls;
  int line = 0;
  std::vector<Assignment> props;
  std::vector<ObjectNode> children;
};

// ---------------------------------------------------------------------------
// Tokens.
struct Token {
  // End is what a default Token holds, so a token read past the end of the text is End.
  enum Kind { End, Ident, Int, Float, String, Symbol } kind = End;
  int line = 1;
  std::string text;  // Ident name, String value, Symbol character
  int64_t i = 0;
  double f = 0;
};

// Text for "expected but ... found" messages; a number's value is not echoed.
std::string Describe(const Token& t) {
  switch (t.kind) {
    case Token::End: return "end of text";
    case Token::Ident: return "'" + t.text + "'";
    case Token::Int:
    case Token::Float: return "a number";
    case Token::String: return "a string";
    case Token::Symbol: return "'" + t.text + "'";
  }
  return "?";
}

// Keeps one token of lookahead and reads the first one in the constructor. It holds a reference to
// the text, so the text must outlive it.
class Lexer {
 public:
  explicit Lexer(const std::string& text) : t_(text) { Next(); }
  const Token& Peek() const { return tok_; }
  // Returns the current token by value and moves on; the previous Peek reference then shows the
  // new token.
  Token Take() {
    Token t = tok_;
    Next();
    return t;
  }
  // This is the line of the peeked token, not of the read position.
  int Line() const { return tok_.line; }

  // The bytes of { hex } after the '{' that the current token is.
  std::string TakeBinary() {
    // Called while '{' is the current token, when pos_ already stands just past it. Hex digits are
    // read raw, bypassing the tokenizer, and paired high nibble first. Whitespace and newlines may
    // fall anywhere, even inside a byte.
    int line = tok_.line;
    std::string out;
    int half = -1;
    size_t& p = pos_;
    while (true) {
      if (p >= t_.size()) Fail(line, "'}' expected but end of text found");
      char c = t_[p++];
      if (c == '}') break;
      if (c == '\n') ++line_;
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) Fail(line_, "Invalid binary value");
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
      if (half < 0) {
        half = d;
      } else {
        // For example, "1f" gives 1*16+15 = 31.
        out += static_cast<char>(half * 16 + d);
        half = -1;
      }
    }
    if (half >= 0) Fail(line_, "Invalid binary value: odd number of digits");
    // Loads the token after '}' so that Peek is valid again.
    Next();
    return out;
  }

 private:
  // Only whitespace is skipped, because the syntax has no comments. Each newline advances line_.
  void SkipBlank() {
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        break;
      }
    }
  }

  void Next() {
    SkipBlank();
    // Resetting clears the fields of the last token; if the text has ended, the token stays End.
    tok_ = Token();
    tok_.line = line_;
    if (pos_ >= t_.size()) return;
    char c = t_[pos_];
    unsigned char uc = static_cast<unsigned char>(c);
    if (std::isalpha(uc) || c == '_') {
      size_t start = pos_;
      while (pos_ < t_.size()) {
        unsigned char d = static_cast<unsigned char>(t_[pos_]);
        // A dot joins the identifier only when a letter or '_' follows it, so "Font.Style" is one
        // token while "a." stops before the dot.
        if (std::isalnum(d) || d == '_' || (d == '.' && pos_ + 1 < t_.size() && (std::isalpha(static_cast<unsigned char>(t_[pos_ + 1])) || t_[pos_ + 1] == '_')))
          ++pos_;
        else
          break;
      }
      tok_.kind = Token::Ident;
      tok_.text = t_.substr(start, pos_ - start);
      return;
    }
    if (c == '\'' || c == '#') {
      ReadString();
      return;
    }
    // A sign belongs to a number only when a digit or '$' directly follows it; otherwise '+'
    // becomes a symbol, as string concatenation needs.
    if (c == '$' || std::isdigit(uc) || ((c == '-' || c == '+') && pos_ + 1 < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[pos_ + 1])) || t_[pos_ + 1] == '$'))) {
      ReadNumber();
      return;
    }
    // Any other character is a one-character symbol.
    tok_.kind = Token::Symbol;
    tok_.text = std::string(1, c);
    ++pos_;
  }

  // 'text' pieces and #nn codes written side by side make one string.
  void ReadString() {
    std::string out;
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (c == '\'') {
        ++pos_;
        while (true) {
          if (pos_ >= t_.size() || t_[pos_] == '\n' || t_[pos_] == '\r') Fail(line_, "Unterminated string");
          char d = t_[pos_++];
          if (d == '\'') {
            if (pos_ < t_.size() && t_[pos_] == '\'') {
              out += '\'';
              ++pos_;
              continue;
            }
            break;
          }
          out += d;
        }
      } else if (c == '#') {
        ++pos_;
        int v = 0;
        size_t start = pos_;
        if (pos_ < t_.size() && t_[pos_] == '$') {
          ++pos_;
          start = pos_;
          // Accumulation stops once v reaches 4096, so it cannot overflow. For #99999 the loop
          // stops at 9999, leaves one digit unread, and the check below rejects 9999.
          while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_])) && v < 4096) {
            char d = t_[pos_++];
            v = v * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
          }
        } else {
          while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_])) && v < 4096) v = v * 10 + (t_[pos_++] - '0');
        }
        // '#' or '#$' with no digit after it.
        if (pos_ == start) Fail(line_, "Character code expected after '#'");
        if (v > 255) Fail(line_, "Character code " + std::to_string(v) + " is out of range");
        // Codes 128 to 255 become single bytes through the char cast.
        out += static_cast<char>(v);
      } else {
        break;
      }
    }
    tok_.kind = Token::String;
    tok_.text = std::move(out);
  }

  // "$" starts hex of up to 16 digits, with an optional sign in front. Otherwise the number is
  // decimal. A fraction is taken only when a digit follows '.', and an exponent only when digits
  // follow 'e'. Either one makes it a Float.
  void ReadNumber() {
    size_t start = pos_;
    bool neg = false;
    if (t_[pos_] == '-' || t_[pos_] == '+') neg = t_[pos_++] == '-';
    if (t_[pos_] == '$') {
      ++pos_;
      size_t ds = pos_;
      while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
      if (pos_ == ds || pos_ - ds > 16) Fail(line_, "Invalid hexadecimal number");
      // Sixteen hex digits at most, so the value always fits in uint64_t.
      uint64_t v = std::strtoull(t_.substr(ds, pos_ - ds).c_str(), nullptr, 16);
      tok_.kind = Token::Int;
      tok_.i = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
      return;
    }
    while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    bool isFloat = false;
    if (pos_ + 1 < t_.size() && t_[pos_] == '.' && std::isdigit(static_cast<unsigned char>(t_[pos_ + 1]))) {
      isFloat = true;
      ++pos_;
      while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    }
    if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
      size_t e = pos_ + 1;
      if (e < t_.size() && (t_[e] == '+' || t_[e] == '-')) ++e;
      if (e < t_.size() && std::isdigit(static_cast<unsigned char>(t_[e]))) {
        isFloat = true;
        pos_ = e;
        while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
      }
    }
    std::string text = t_.substr(start, pos_ - start);
    // A letter or '_' straight after a number is an error, such as "12px".
    if (pos_ < t_.size() && (std::isalpha(static_cast<unsigned char>(t_[pos_])) || t_[pos_] == '_'))
      Fail(line_, "Invalid number '" + text + t_[pos_] + "'");
    // from_chars rejects a leading '+', so it is dropped here.
    if (text[0] == '+') text.erase(0, 1);
    if (isFloat) {
      tok_.kind = Token::Float;
      // from_chars reads '.' whatever the user's locale says.
      auto r = std::from_chars(text.data(), text.data() + text.size(), tok_.f);
      // from_chars reports a value it cannot hold as an error code, turned here into a read error.
      if (r.ec != std::errc()) Fail(line_, "Number " + text + " is out of range");
      return;
    }
    tok_.kind = Token::Int;
    // A decimal integer must fit in int64_t.
    auto r = std::from_chars(text.data(), text.data() + text.size(), tok_.i);
    if (r.ec != std::errc()) Fail(line_, "Number " + text + " is out of range");
  }

  const std::string& t_;
  size_t pos_ = 0;
  int line_ = 1;
  Token tok_;
};

// ---------------------------------------------------------------------------
// The parser.

// Objects and values nest far less deeply than this in any real form; the limit keeps a
// runaway text from exhausting the stack of the recursive reader.
constexpr int kMaxNesting = 256;

// Recursive descent over the grammar: object [Name ':'] Class, then assignments and child objects,
// then end.
class Parser {
 public:
  explicit Parser(const std::string& text) : lex_(text) {}

  ObjectNode ParseRoot() {
    ObjectNode root = ParseObject();
    // Text after the root's 'end' is rejected.
    if (lex_.Peek().kind != Token::End) Fail(lex_.Line(), "End of text expected but " + Describe(lex_.Peek()) + " found");
    return root;
  }

 private:
  // Keywords such as object, end and item match in any case.
  bool IsWord(const Token& t, const char* w) const { return t.kind == Token::Ident && SameText(t.text, w); }
  // Symbols are always one character long, so the first one decides.
  bool IsSymbol(const Token& t, char c) const { return t.kind == Token::Symbol && t.text[0] == c; }

  void Expect(char c) {
    if (!IsSymbol(lex_.Peek(), c)) Fail(lex_.Line(), std::string("'") + c + "' expected but " + Describe(lex_.Peek()) + " found");
    lex_.Take();
  }
  std::string ExpectIdent(const char* what) {
    if (lex_.Peek().kind != Token::Ident) Fail(lex_.Line(), std::string(what) + " expected but " + Describe(lex_.Peek()) + " found");
    return lex_.Take().text;
  }

  // Counts one level of nesting for as long as it lives.
  struct Nest {
    Parser& p;
    // The count rises before the check. A throw here ends the whole parse, so the count is never
    // read again.
    Nest(Parser& parser, int line) : p(parser) {
      if (++p.depth_ > kMaxNesting) Fail(line, "Nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    ~Nest() { --p.depth_; }
  };

  // Objects and values count toward the same depth limit.
  ObjectNode ParseObject() {
    Nest nest(*this, lex_.Line());
    ObjectNode node;
    node.line = lex_.Line();
    // t refers to the lexer's current token and is read only before the Take below.
    const Token& t = lex_.Peek();
    // The three keywords are accepted alike and build the same node.
    if (!IsWord(t, "object") && !IsWord(t, "inherited") && !IsWord(t, "inline"))
      Fail(t.line, "'object' expected but " + Describe(t) + " found");
    lex_.Take();
    std::string first = ExpectIdent("A name");
    // With "Btn1: TButton" the first identifier is the name; a lone identifier is the class.
    if (IsSymbol(lex_.Peek(), ':')) {
      lex_.Take();
      node.name = first;
      node.cls = ExpectIdent("A class name");
    } else {
      node.cls = first;
    }
    while (true) {
      const Token& n = lex_.Peek();
      if (n.kind == Token::End) Fail(n.line, "'end' expected but end of text found (object " + node.name + " begun on line " + std::to_string(node.line) + ")");
      if (IsWord(n, "end")) {
        lex_.Take();
        return node;
      }
      // Children and assignments may come in any order; each list keeps the order of the text.
      if (IsWord(n, "object") || IsWord(n, "inherited") || IsWord(n, "inline")) {
        node.children.push_back(ParseObject());
        continue;
      }
      node.props.push_back(ParseAssignment());
    }
  }

  Assignment ParseAssignment() {
    Assignment a;
    a.line = lex_.Line();
    a.path = ExpectIdent("A property name");
    Expect('=');
    a.value = ParseValue();
    return a;
  }

  // Each value records its own line, which Apply uses in value errors.
  Value ParseValue() {
    Nest nest(*this, lex_.Line());
    Value v;
    v.line = lex_.Line();
    const Token& t = lex_.Peek();
    switch (t.kind) {
      case Token::Int:
        v.kind = Value::Int;
        v.i = lex_.Take().i;
        return v;
      case Token::Float:
        v.kind = Value::Float;
        v.f = lex_.Take().f;
        return v;
      case Token::String:
        v.kind = Value::String;
        v.s = lex_.Take().text;
        // 'ab' + 'cd' gives "abcd"; only strings may follow '+'.
        while (IsSymbol(lex_.Peek(), '+')) {
          lex_.Take();
          if (lex_.Peek().kind != Token::String) Fail(lex_.Line(), "A string expected after '+' but " + Describe(lex_.Peek()) + " found");
          v.s += lex_.Take().text;
        }
        return v;
      // True, enum names, handler names and component names all arrive as Ident, and Apply decides
      // what they mean from the property's kind.
      case Token::Ident:
        v.kind = Value::Ident;
        v.s = lex_.Take().text;
        return v;
      case Token::End:
        // Fail never returns, so nothing falls through into Symbol.
        Fail(t.line, "A value expected but end of text found");
      case Token::Symbol:
        break;
    }
    char c = t.text[0];
    // The set "[a, b]" keeps its names in order. "[]" is allowed, but a trailing comma is not,
    // because ExpectIdent then fails.
    if (c == '[') {
      lex_.Take();
      v.kind = Value::SetOf;
      if (!IsSymbol(lex_.Peek(), ']')) {
        while (true) {
          v.names.push_back(ExpectIdent("A set element"));
          if (IsSymbol(lex_.Peek(), ',')) {
            lex_.Take();
            continue;
          }
          break;
        }
      }
      Expect(']');
      return v;
    }
    // A list holds any values with no separators, as in ('a' 'b').
    if (c == '(') {
      lex_.Take();
      v.kind = Value::List;
      while (!IsSymbol(lex_.Peek(), ')')) {
        if (lex_.Peek().kind == Token::End) Fail(lex_.Line(), "')' expected but end of text found");
        v.items.push_back(ParseValue());
      }
      lex_.Take();
      return v;
    }
    // A collection has the form < item Prop = 1 end item end >, and each item holds only
    // assignments.
    if (c == '<') {
      lex_.Take();
      v.kind = Value::Collection;
      while (!IsSymbol(lex_.Peek(), '>')) {
        CollectionItem item;
        item.line = lex_.Line();
        if (!IsWord(lex_.Peek(), "item")) Fail(lex_.Line(), "'item' expected but " + Describe(lex_.Peek()) + " found");
        lex_.Take();
        while (!IsWord(lex_.Peek(), "end")) {
          if (lex_.Peek().kind == Token::End) Fail(lex_.Line(), "'end' expected but end of text found");
          item.props.push_back(ParseAssignment());
        }
        lex_.Take();
        v.coll.push_back(std::move(item));
      }
      lex_.Take();
      return v;
    }
    // '{' is not taken here, because TakeBinary reads straight from the text after it.
    if (c == '{') {
      v.kind = Value::Binary;
      v.s = lex_.TakeBinary();
      return v;
    }
    Fail(t.line, "A value expected but " + Describe(t) + " found");
  }

  Lexer lex_;
  int depth_ = 0;
};

// ---------------------------------------------------------------------------
// Applying the tree.
class Applier {
 public:
  // rootClass_ is fixed at construction; fields, handlers and the root name check all use it.
  explicit Applier(TComponent* Root) : root_(Root), rootClass_(Root->ClassType()) {}

  // The order matters. The root is checked and named, its properties and children are applied, and
  // fixups are resolved only when every component exists. Then reading state ends and Loaded runs
  // for all of them.
  void Run(const ObjectNode& top) {
    // The root's fields by lower-case name, the class's own before its parents'.
    for (const TFieldInfo* f : rootClass_->AllFields()) {
      RegisterClass(f->FieldClass());
      // emplace keeps the first entry for a name, so a later field with the same lower-case name
      // is ignored.
      fields_.emplace(Lower(f->Name.str()), f);
    }
    // The root is in loaded_ but never in created_, so Rollback never deletes it.
    loaded_.push_back(root_);
    root_->SetLoadingState(true);
    root_->SetReadingState(true);
    try {
      bool match = false;
      // The class may match the root's class or any ancestor. For example, a TForm description
      // reads into a subclass of TForm.
      for (const TClassInfo* c = rootClass_; c; c = c->Parent)
        if (SameText(c->ClassName.str(), top.cls)) match = true;
      if (!match) Fail(top.line, "The description is of a " + top.cls + ", not of a " + rootClass_->ClassName.str());
      if (!top.name.empty()) SetName(root_, top.name, top.line);
      ApplyAll(root_, root_, top.props, "");
      for (const ObjectNode& child : top.children) ReadChild(child, root_);
      // Because fixups wait until here, a property may name a component that appears later in the
      // text.
      for (const Fixup& f : fixups_) ResolveFixup(f);
    } catch (...) {
      Rollback();
      throw;
    }
    // Reached only on success; after a failure, Rollback resets only the root's states.
    for (TComponent* c : loaded_) c->SetReadingState(false);
    // Each component finishes loading once every property of every component is set.
    for (TComponent* c : loaded_) c->Loaded();
  }

 private:
  // A component reference noted during Apply: which object, which property, which name, and the
  // line for errors.
  struct Fixup {
    TObject* obj;
    const TPropInfo* prop;
    std::string name;
    int line;
  };

  // Deletes created components newest first, then clears every field of the root class to null,
  // even those this read did not set, so none points at a deleted component.
  void Rollback() {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) delete *it;
    created_.clear();
    for (const TFieldInfo* f : rootClass_->AllFields()) f->Set(root_, nullptr);
    root_->SetReadingState(false);
    root_->SetLoadingState(false);
  }

  // Turns a naming failure, such as a duplicate or invalid name, into a read error that carries
  // the line.
  void SetName(TComponent* c, const std::string& name, int line) {
    try {
      c->SetName(AnsiString(name));
    } catch (const Exception& e) {
      Fail(line, e.Message.str());
    }
  }

  // Every child is created with the root as owner. parent is the enclosing object in the text,
  // which may be another child.
  void ReadChild(const ObjectNode& node, TComponent* parent) {
    TClassInfo* cls = GetClass(AnsiString(node.cls));
    if (!cls) Fail(node.line, "Class " + node.cls + " not found");
    if (!cls->Create) Fail(node.line, "Class " + node.cls + " cannot be created from a description");
    TComponent* c;
    try {
      // Fail throws, so c is never used unset.
      c = cls->Create(root_);
    } catch (const Exception& e) {
      Fail(node.line, "Creating " + node.cls + " failed: " + e.Message.str());
    }
    // Recorded right after creation, so any later failure deletes it.
    created_.push_back(c);
    loaded_.push_back(c);
    c->SetLoadingState(true);
    c->SetReadingState(true);
    if (!node.name.empty()) {
      SetName(c, node.name, node.line);
      // The field lookup ignores case; a name with no matching field just gets no field set.
      auto field = fields_.find(Lower(node.name));
      if (field != fields_.end())
        if (const TFieldInfo* f = field->second; !f->Set(root_, c)) Fail(node.line, "Field " + node.name + " of " + rootClass_->ClassName.str() + " cannot hold a " + node.cls);
    }
    // The parent is set after the name and before any property is applied.
    c->SetParentComponent(parent);
    ApplyAll(c, c, node.props, "");
    for (const ObjectNode& child : node.children) ReadChild(child, c);
  }

  void ApplyAll(TComponent* owner, TObject* obj, const std::vector<Assignment>& props, const std::string& prefix) {
    for (const Assignment& a : props) Apply(owner, obj, a, prefix);
  }

  // Runs a setter; an exception from it is reported with the line.
  template <class F> void Guard(int line, const std::string& path, F&& f) {
    try {
      f();
    } catch (const EReadError&) {
      throw;
    } catch (const Exception& e) {
      Fail(line, "Error setting " + path + ": " + e.Message.str());
    }
  }

  // owner receives event handler names and is null for collection items. The value's kind must fit
  // the property's kind, and all references to components wait as fixups.
  void Apply(TComponent* owner, TObject* obj, const Assignment& a, const std::string& prefix) {
    // Walk Font.Style down to the sub-object that holds the last name.
    std::string path = a.path;
    TObject* target = obj;
    size_t dot;
    std::string walked = prefix;
    // For "Font.Style", Font is looked up on obj and must be a non-null object property. target
    // then becomes that Font, walked becomes "Font.", and path becomes "Style".
    while ((dot = path.find('.')) != std::string::npos) {
      std::string head = path.substr(0, dot);
      const TPropInfo* p = target->ClassType()->FindProp(AnsiString(head));
      if (!p) Fail(a.line, "Property " + walked + head + " does not exist in " + target->ClassName().str());
      if (p->Kind != pkClass) Fail(a.line, "Property " + walked + head + " has no sub-properties");
      TObject* sub = p->GetObj(target);
      if (!sub) Fail(a.line, "Property " + walked + head + " is not set");
      target = sub;
      walked += head + ".";
      path = path.substr(dot + 1);
    }
    const std::string full = walked + path;
    const TPropInfo* p = target->ClassType()->FindProp(AnsiString(path));
    if (!p) Fail(a.line, "Property " + full + " does not exist in " + target->ClassName().str());
    const Value& v = a.value;
    // Uses the value's own line, which may differ from the property name's line.
    auto bad = [&](const std::string& why) { Fail(v.line, "Invalid value for " + full + ": " + why); };
    switch (p->Kind) {
      case pkInteger: {
        if (v.kind != Value::Int) bad("an integer expected");
        // INT32_MIN through UINT32_MAX is accepted so that unsigned hex such as $FFFFFFFF fits.
        // The cast below wraps it: 4294967295 becomes -1, and 3000000000 becomes -1294967296.
        if (v.i < INT32_MIN || v.i > static_cast<int64_t>(UINT32_MAX)) bad("out of range");
        int64_t n = static_cast<int32_t>(static_cast<uint32_t>(v.i));
        Guard(a.line, full, [&] { p->SetOrd(target, n); });
        break;
      }
      case pkBool: {
        int64_t n = 0;
        // True and False match in any case and give 1 or 0; anything else is rejected.
        if (v.kind == Value::Ident && SameText(v.s, "True")) n = 1;
        else if (!(v.kind == Value::Ident && SameText(v.s, "False"))) bad("True or False expected");
        Guard(a.line, full, [&] { p->SetOrd(target, n); });
        break;
      }
      case pkEnum: {
        if (v.kind != Value::Ident) bad("an identifier expected");
        // The ordinal is the index of the first name that matches without regard to case.
        int64_t n = IndexOfName(p->Names, v.s);
        if (n < 0) bad("'" + v.s + "' is not one of its names");
        Guard(a.line, full, [&] { p->SetOrd(target, n); });
        break;
      }
      case pkSet: {
        if (v.kind != Value::SetOf) bad("a set [..] expected");
        uint64_t bits = 0;
        for (const std::string& name : v.names) {
          int64_t n = IndexOfName(p->Names, name);
          // Each index must be below 64 to fit the mask. With names a, b, c, the set [a, c] gives
          // bits 0b101 = 5, and a repeated name changes nothing.
          if (n < 0 || n >= 64) bad("'" + name + "' is not one of its elements");
          bits |= uint64_t(1) << n;
        }
        Guard(a.line, full, [&] { p->SetOrd(target, static_cast<int64_t>(bits)); });
        break;
      }
      // Takes either a number, with the same 32-bit wrap as pkInteger, or a name that IdentToInt
      // maps through IdentType.
      case pkIdent: {
        int64_t n = 0;
        if (v.kind == Value::Int) {
          if (v.i < INT32_MIN || v.i > static_cast<int64_t>(UINT32_MAX)) bad("out of range");
          n = static_cast<int32_t>(static_cast<uint32_t>(v.i));
        } else if (v.kind == Value::Ident) {
          int value;
          if (!IdentToInt(p->IdentType, AnsiString(v.s), value)) bad("'" + v.s + "' is not a " + p->IdentType.str() + " name");
          n = value;
        } else {
          bad("an integer or a name expected");
        }
        Guard(a.line, full, [&] { p->SetOrd(target, n); });
        break;
      }
      case pkFloat: {
        double d;
        // An integer is accepted where a float is wanted and converted to double.
        if (v.kind == Value::Float) d = v.f;
        else if (v.kind == Value::Int) d = static_cast<double>(v.i);
        else bad("a number expected");
        Guard(a.line, full, [&] { p->SetFloat(target, d); });
        break;
      }
      case pkString:
        if (v.kind != Value::String) bad("a string expected");
        Guard(a.line, full, [&] { p->SetStr(target, AnsiString(v.s)); });
        break;
      // Each item is checked and reported at its own line; the whole list goes to SetList at once.
      case pkStrings: {
        if (v.kind != Value::List) bad("a list ( .. ) expected");
        std::vector<AnsiString> lines;
        for (const Value& item : v.items) {
          if (item.kind != Value::String) Fail(item.line, "Invalid value for " + full + ": strings expected");
          lines.emplace_back(item.s);
        }
        Guard(a.line, full, [&] { p->SetList(target, lines); });
        break;
      }
      case pkCollection: {
        if (v.kind != Value::Collection) bad("a collection < .. > expected");
        // The property's existing collection is cleared and refilled, not replaced. EndUpdate runs
        // on both the error path and the normal path.
        auto* coll = dynamic_cast<TCollection*>(p->GetObj(target));
        if (!coll) bad("it holds no collection");
        coll->BeginUpdate();
        try {
          Guard(a.line, full, [&] { coll->Clear(); });
          for (const CollectionItem& item : v.coll) {
            TCollectionItem* it = nullptr;
            Guard(item.line, full, [&] { it = coll->Add(); });
            // owner is null for items, so their handler names are not recorded.
            ApplyAll(nullptr, it, item.props, "");
          }
        } catch (...) {
          coll->EndUpdate();
          throw;
        }
        coll->EndUpdate();
        break;
      }
      case pkBinary:
        if (v.kind != Value::Binary) bad("binary data { .. } expected");
        Guard(a.line, full, [&] { p->SetBin(target, v.s); });
        break;
      case pkEvent: {
        if (v.kind != Value::Ident) bad("a handler name expected");
        // Handlers are always methods of the root class, looked up by name and bound to the root,
        // whatever object holds the event.
        const TMethodInfo* m = rootClass_->FindMethod(AnsiString(v.s));
        if (!m) Fail(v.line, "Handler " + v.s + " for " + full + " not found in " + rootClass_->ClassName.str());
        if (*m->Type != *p->EventType) Fail(v.line, "Handler " + v.s + " does not fit the type of event " + full);
        Guard(a.line, full, [&] { p->SetEvent(target, m->Bind(root_)); });
        // The writer finds the handler's name here (items of collections keep none).
        if (owner) owner->SetEventHandlerName(AnsiString(full), AnsiString(v.s));
        break;
      }
      case pkComponent:
        if (v.kind != Value::Ident) bad("a component name expected");
        // Deferred to ResolveFixup, because the named component may not have been read yet.
        fixups_.push_back({target, p, v.s, v.line});
        break;
      case pkClass:
        // Object properties take no value of their own; dotted paths such as Font.Size reach
        // inside them.
        bad("it is an object: set its properties one by one");
    }
  }

  // The root's own name is tried first, then FindComponent on the root. SetComp returning false
  // means the component's class does not fit.
  void ResolveFixup(const Fixup& f) {
    TComponent* c = SameText(root_->Name.str(), f.name) ? root_ : root_->FindComponent(AnsiString(f.name));
    if (!c) Fail(f.line, "Component " + f.name + " not found");
    bool ok = false;
    Guard(f.line, f.prop->Name.str(), [&] { ok = f.prop->SetComp(f.obj, c); });
    if (!ok) Fail(f.line, "Component " + f.name + " does not fit property " + f.prop->Name.str());
  }

  // Linear search that returns the first match regardless of case, or -1 if none matches.
  static int64_t IndexOfName(const std::vector<AnsiString>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (SameText(names[i].str(), name)) return static_cast<int64_t>(i);
    return -1;
  }

  static std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  }

  TComponent* root_;
  TClassInfo* rootClass_;
  // Lower-case field name to field of the root class, filled once in Run.
  std::unordered_map<std::string, const TFieldInfo*> fields_;
  // In creation order, parents before their children; Rollback deletes them in reverse.
  std::vector<TComponent*> created_;
  // The root first, then children in creation order, which is also the order of the Loaded calls.
  std::vector<TComponent*> loaded_;
  std::vector<Fixup> fixups_;
};

// ---------------------------------------------------------------------------
// Writing.
std::string Quote(const std::string& s) {
  // Printable ASCII goes in quotes and every other byte becomes #n. For example, "it's\n" gives
  // 'it''s'#10, which ReadString reads back to the same bytes.
  if (s.empty()) return "''";
  std::string out;
  bool open = false;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      if (!open) {
        out += '\'';
        open = true;
      }
      // A quote inside quotes is doubled.
      if (c == '\'') out += '\'';
      out += static_cast<char>(c);
    } else {
      if (open) {
        out += '\'';
        open = false;
      }
      out += '#' + std::to_string(c);
    }
  }
  if (open) out += '\'';
  return out;
}

// to_chars gives the shortest text that reads back to the same double, and always uses '.'.
std::string FloatText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  // 'n' also catches the texts of infinity and NaN, which get no suffix.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // stays a float when read back
  return s;
}

// Writes the same syntax that Parser reads: two spaces of indent per level, one line per property.
class Writer {
 public:
  explicit Writer(TComponent* Root) : root_(Root) {}

  std::string Run() {
    // Each component's placed components, in the root's order: one pass, so writing
    // stays linear in the number of components.
    for (int i = 0; i < root_->ComponentCount(); ++i) {
      TComponent* child = root_->Components[i];
      // A component whose parent is not another component of the root is listed under the root.
      placed_[ParentOf(child)].push_back(child);
    }
    WriteObject(root_, 0);
    return out_;
  }

 private:
  // Lines end in CRLF.
  void Line(int indent, const std::string& text) {
    out_.append(static_cast<size_t>(indent), ' ');
    out_ += text;
    out_ += "\r\n";
  }

  // Only a parent that is neither the root nor owned by something else places the child; anything
  // else falls back to the root.
  TComponent* ParentOf(TComponent* c) const {
    TComponent* p = c->GetParentComponent();
    if (p && p != root_ && p->Owner == root_) return p;
    return root_;
  }

  // A component with no name is written as "object TClass", which the parser reads as a class
  // alone.
  void WriteObject(TComponent* c, int indent) {
    Line(indent, "object " + (c->Name.IsEmpty() ? "" : c->Name.str() + ": ") + c->ClassName().str());
    WriteProps(c, c, "", indent + 2);
    auto it = placed_.find(c);
    if (it != placed_.end())
      for (TComponent* child : it->second)
        if (child != c) WriteObject(child, indent + 2);
    Line(indent, "end");
  }

  // Properties whose IsStored is false are left out. prefix gives dotted names to properties of
  // sub-objects.
  void WriteProps(TComponent* owner, TObject* obj, const std::string& prefix, int indent) {
    for (const TPropInfo* p : obj->ClassType()->PublishedProps()) {
      if (!p->IsStored(obj)) continue;
      std::string name = prefix + p->Name.str();
      switch (p->Kind) {
        case pkInteger:
          Line(indent, name + " = " + std::to_string(p->GetOrd(obj)));
          break;
        case pkBool:
          Line(indent, name + " = " + (p->GetOrd(obj) ? "True" : "False"));
          break;
        case pkEnum: {
          int64_t n = p->GetOrd(obj);
          // An ordinal outside Names is written as a bare number.
          Line(indent, name + " = " + (n >= 0 && n < static_cast<int64_t>(p->Names.size()) ? p->Names[static_cast<size_t>(n)].str() : std::to_string(n)));
          break;
        }
        case pkSet: {
          uint64_t bits = static_cast<uint64_t>(p->GetOrd(obj));
          std::string s;
          // Only the first 64 names can be set bits; this mirrors the limit on reading.
          for (size_t i = 0; i < p->Names.size() && i < 64; ++i)
            if (bits & (uint64_t(1) << i)) s += (s.empty() ? "" : ", ") + p->Names[i].str();
          Line(indent, name + " = [" + s + "]");
          break;
        }
        case pkIdent: {
          int n = static_cast<int>(p->GetOrd(obj));
          AnsiString ident;
          // A value with no identifier name is written as a number, which pkIdent reading also
          // accepts.
          Line(indent, name + " = " + (IntToIdent(p->IdentType, n, ident) ? ident.str() : std::to_string(n)));
          break;
        }
        case pkFloat:
          Line(indent, name + " = " + FloatText(p->GetFloat(obj)));
          break;
        case pkString:
          Line(indent, name + " = " + Quote(p->GetStr(obj).str()));
          break;
        case pkStrings: {
          std::vector<AnsiString> lines = p->GetList(obj);
          Line(indent, name + " = (");
          // The last string carries the ")": lines a and b give "X = (", "'a'", "'b')". An empty
          // list gives a lone ")".
          for (size_t i = 0; i < lines.size(); ++i) Line(indent + 2, Quote(lines[i].str()) + (i + 1 == lines.size() ? ")" : ""));
          if (lines.empty()) Line(indent + 2, ")");
          break;
        }
        case pkClass:
          // Sub-object properties are flattened into dotted names on the same indent, and Apply
          // walks them back down.
          if (TObject* sub = p->GetObj(obj)) WriteProps(owner, sub, name + ".", indent);
          break;
        case pkCollection: {
          auto* coll = dynamic_cast<TCollection*>(p->GetObj(obj));
          // A property holding no collection writes nothing.
          if (!coll) break;
          if (coll->Count() == 0) {
            Line(indent, name + " = <>");
            break;
          }
          Line(indent, name + " = <");
          for (int i = 0; i < coll->Count(); ++i) {
            Line(indent + 2, "item");
            WriteProps(nullptr, coll->Items[i], "", indent + 4);
            // "end>" closes both the last item and the collection.
            Line(indent + 2, i + 1 == coll->Count() ? "end>" : "end");
          }
          break;
        }
        case pkBinary: {
          static const char hex[] = "0123456789ABCDEF";
          std::string bytes = p->GetBin(obj);
          if (bytes.empty()) {  // stored though empty (a Stored rule says so)
            Line(indent, name + " = {}");
            break;
          }
          Line(indent, name + " = {");
          // 32 bytes per row, which is 64 hex digits; the last row ends with "}".
          for (size_t i = 0; i < bytes.size(); i += 32) {
            std::string row;
            for (size_t j = i; j < bytes.size() && j < i + 32; ++j) {
              unsigned char b = static_cast<unsigned char>(bytes[j]);
              row += hex[b >> 4];
              row += hex[b & 15];
            }
            Line(indent + 2, row + (i + 32 >= bytes.size() ? "}" : ""));
          }
          break;
        }
        case pkEvent: {
          // Items of collections have no owner, so their events are not written.
          AnsiString handler = owner ? owner->EventHandlerName(AnsiString(name)) : AnsiString();
          if (!handler.IsEmpty()) Line(indent, name + " = " + handler.str());
          break;
        }
        case pkComponent: {
          TComponent* ref = p->GetComp(obj);
          // Written only for named components that are the root or owned by it, which are the ones
          // ResolveFixup can find.
          if (ref && !ref->Name.IsEmpty() && (ref == root_ || ref->Owner == root_)) Line(indent, name + " = " + ref->Name.str());
          break;
        }
      }
    }
  }

  TComponent* root_;
  // Each placing component, mapped to the components placed on it in the root's order; filled once
  // by Run.
  std::unordered_map<TComponent*, std::vector<TComponent*>> placed_;
  std::string out_;
};

}  // namespace

// The whole text is parsed before Root is touched, so a syntax error leaves Root unchanged.
void ReadForm(TComponent* Root, const AnsiString& Text) {
  if (!Root) throw EReadError("No root component to read into");
  Parser parser(Text.str());
  ObjectNode top = parser.ParseRoot();
  Applier(Root).Run(top);
}

// A null root gives an empty text.
AnsiString WriteForm(TComponent* Root) {
  if (!Root) return AnsiString();
  return AnsiString(Writer(Root).Run());
}
