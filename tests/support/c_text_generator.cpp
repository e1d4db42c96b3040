/*
 * Produces pseudo-random text in the shape of C source, repeatable for a given size and seed.
 * GenerateCText asks for one external declaration after another until the text is long enough;
 * each call descends through statements, declarations and expressions, appending directly to one
 * shared string. Every choice draws from one random state, so adding, removing or reordering a
 * draw changes all text after it. Only the form of C is imitated: names are not matched to
 * declarations, types are not checked, and a break or goto may stand without its loop or label.
 */
#include "c_text_generator.h"

#include <array>
#include <cctype>

namespace {

// Methods append to the shared output and return nothing about it, so the order of calls is the
// order of the text. Two budgets limit recursion: depth for expressions and initializers, nesting
// for statements. In the statement and declaration methods, depth means indentation instead.
class Generator {
 public:
  // The + 1 gives seed 0 the state 1; a zero state would stay zero through every shift and xor in
  // Next.
  Generator(std::string& out, uint32_t seed) : out_(out), state_(seed * 2654435761u + 1) {}

  // The serial goes up before anything is written, so names ending in it differ between
  // declarations. A single draw decides both the comment and the kind: a comment needs pick < 8,
  // which also selects a function, so leading comments appear only before function definitions.
  void ExternalDeclaration() {
    ++serial_;
    int pick = Below(100);
    if (pick < 8) Comment(0);
    if (pick < 55)
      FunctionDefinition();
    else if (pick < 67)
      GlobalVariable();
    else if (pick < 77)
      RecordDefinition();
    else if (pick < 84)
      EnumDefinition();
    else if (pick < 95)
      Prototype();
    else
      TypedefDeclaration();
    out_ += '\n';
  }

 private:
  // A xorshift step. The shifts must stay on an unsigned 32-bit value, since the sequence relies
  // on high bits being dropped.
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Gives 0 to n - 1; n must be positive because it is the divisor.
  int Below(int n) { return int(Next() % uint32_t(n)); }
  // A chance of 0 never succeeds but still uses up a draw.
  bool Chance(int percent) { return Below(100) < percent; }
  template <size_t N>
  const char* Pick(const std::array<const char*, N>& words) {
    return words[Below(int(N))];
  }

  void Indent(int depth) {
    for (int i = 0; i < depth; ++i) out_ += "    ";
  }
  void Number(uint32_t n) { out_ += std::to_string(n); }

  // The small vocabulary makes identifiers recur, as in real code, while the optional suffix 0 to
  // 63 adds variety, for example count or count_17.
  void Name() {
    static const std::array<const char*, 24> names = {"count", "index", "buffer", "length", "value",  "result",
                                                      "node",  "next",  "flags",  "total",  "offset", "size",
                                                      "ptr",   "data",  "key",    "left",   "right",  "state",
                                                      "error", "line",  "cursor", "limit",  "width",  "height"};
    out_ += Pick(names);
    if (Chance(40)) {
      out_ += '_';
      Number(Next() % 64);
    }
  }

  void Comment(int depth) {
    static const std::array<const char*, 6> texts = {
        "keep the list sorted by key",         "the caller owns the buffer",   "TODO: check for overflow",
        "returns the number of bytes written", "walk the chain until the end", "a value of zero means the default"};
    Indent(depth);
    if (Chance(50)) {
      out_ += "/* ";
      out_ += Pick(texts);
      out_ += " */\n";
    } else {
      out_ += "// ";
      out_ += Pick(texts);
      out_ += '\n';
    }
  }

  void Constant() {
    switch (Below(12)) {
      // The decimal digits appended here are hex digits too, so 42 gives 0x1F42.
      case 0:
        out_ += "0x";
        out_ += "1F";
        Number(Next() % 100);
        if (Chance(30)) out_ += "UL";
        break;
      // Each digit is drawn below 8 to keep the octal constant valid, for example 057.
      case 1:
        out_ += '0';
        Number(Next() % 8);
        Number(Next() % 8);
        break;
      case 2:
        Number(Next() % 10);
        out_ += '.';
        Number(Next() % 1000);
        if (Chance(30)) out_ += "f";
        break;
      case 3:
        Number(1 + Next() % 9);
        out_ += "e";
        Number(Next() % 20);
        break;
      // Ends in a bare dot, as in 42., which is why Postfix looks at the last character before
      // adding a member access.
      case 4:
        Number(1 + Next() % 99);
        out_ += '.';
        break;
      case 5: out_ += "'a'"; break;
      case 6: out_ += "'\\n'"; break;
      case 7: out_ += "'\\0'"; break;
      case 8: out_ += "'\\x41'"; break;
      case 9:
        Number(Next() % 100000);
        out_ += "L";
        break;
      default: Number(Next() % 1000); break;
    }
  }

  // The bodies hold C escapes already spelled out: the generated source gets a backslash followed
  // by n, not a line break, and inner quotes stay escaped so that they do not end the literal.
  void StringLiteral() {
    static const std::array<const char*, 8> bodies = {
        "hello, world",     "%s: %d\\n", "error: cannot open \\\"%s\\\"", "", "tab\\there", "value = %ld",
        "path/to/file.txt", "a\\\\b"};
    const char* body = Pick(bodies);
    out_ += '"';
    out_ += body;
    out_ += '"';
  }

  // Expressions by precedence level; depth bounds the nesting.
  void Primary(int depth) {
    int pick = Below(100);
    // At depth 0 or below only a name is possible, so parentheses cannot nest any further.
    if (pick < 55 || depth <= 0)
      Name();
    else if (pick < 75)
      Constant();
    else if (pick < 82) {
      StringLiteral();
      // Two adjacent literals exercise string concatenation.
      if (Chance(20)) {
        out_ += ' ';
        StringLiteral();
      }
    } else {
      out_ += '(';
      Expression(depth - 1);
      out_ += ')';
    }
  }

  // Subscripts and arguments are generated even when depth is used up, so there the recursion ends
  // by odds, not by the budget: a postfix expression leads on average to about 0.22 further ones
  // (0.35 * 1.5 suffixes, times 2.5 / 6 expressions per suffix). Raising these odds lengthens the
  // tail quickly.
  void Postfix(int depth) {
    Primary(depth);
    int suffixes = Chance(35) ? 1 + Below(2) : 0;
    for (int i = 0; i < suffixes; ++i) {
      switch (Below(6)) {
        case 0:
          out_ += '[';
          Assignment(depth - 1);
          out_ += ']';
          break;
        case 1:
          // Arguments come from Assignment, not Expression, because a top-level comma would read
          // as another argument.
          out_ += '(';
          for (int a = 0, n = Below(4); a < n; ++a) {
            if (a) out_ += ", ";
            Assignment(depth - 1);
          }
          out_ += ')';
          break;
        case 2:
          out_ += "->";
          Name();
          break;
        case 3:
          // After a number a dot would join it as a floating constant.
          out_ += std::isdigit(uint8_t(out_.back())) || out_.back() == '.' ? "->" : ".";
          Name();
          break;
        case 4: out_ += "++"; break;
        default: out_ += "--"; break;
      }
    }
  }

  void Unary(int depth) {
    int pick = Below(100);
    if (pick < 80 || depth <= 0)
      Postfix(depth);
    else if (pick < 88) {
      static const std::array<const char*, 6> ops = {"-", "!", "~", "*", "&", "+"};
      out_ += Pick(ops);
      Postfix(depth - 1);  // starts with no operator character, so "&" "&" never becomes "&&"
    } else if (pick < 92) {
      out_ += Chance(50) ? "++" : "--";
      Unary(depth - 1);
    } else if (pick < 96) {
      out_ += "sizeof(";
      TypeName();
      out_ += ')';
    } else {
      // The space keeps the keyword apart from a following name.
      out_ += "sizeof ";
      Unary(depth - 1);
    }
  }

  void TypeName() {
    static const std::array<const char*, 8> types = {"int",           "unsigned char", "long",         "char *",
                                                     "struct node *", "double",        "const char *", "void *"};
    out_ += Pick(types);
  }

  void Cast(int depth) {
    if (depth > 0 && Chance(6)) {
      out_ += '(';
      TypeName();
      out_ += ')';
      Cast(depth - 1);
    } else {
      Unary(depth);
    }
  }

  // Level 0 binds loosest and level 9 tightest; level 10 hands over to Cast. Both operands come
  // from the next level up, so an operator of the same or lower precedence can appear inside an
  // operand only within parentheses, brackets or the like.
  void Binary(int depth, int level) {
    // Rows with fewer operators repeat them to fill four places, so Below(4) works for every
    // level. The spaces matter: a division followed by a dereference would otherwise open a
    // comment.
    static const std::array<std::array<const char*, 4>, 10> ops = {{
        {" || ", " || ", " || ", " || "},
        {" && ", " && ", " && ", " && "},
        {" | ", " | ", " | ", " | "},
        {" ^ ", " ^ ", " ^ ", " ^ "},
        {" & ", " & ", " & ", " & "},
        {" == ", " != ", " == ", " != "},
        {" < ", " > ", " <= ", " >= "},
        {" << ", " >> ", " << ", " >> "},
        {" + ", " - ", " + ", " - "},
        {" * ", " / ", " % ", " * "},
    }};
    if (level == 10) {
      Cast(depth);
      return;
    }
    Binary(depth, level + 1);
    // The chance halves after each operator in integer steps, 22, 11, 5, 2, 1, 0, so one call
    // writes at most five operators, or three when it starts at 6.
    int chance = depth > 0 ? (level >= 5 ? 22 : 6) : 0;
    while (Chance(chance)) {
      out_ += ops[level][Below(4)];
      Binary(depth - 1, level + 1);
      chance /= 2;
    }
  }

  void Conditional(int depth) {
    Binary(depth, 0);
    if (depth > 0 && Chance(4)) {
      out_ += " ? ";
      Expression(depth - 1);
      out_ += " : ";
      // Recursing on the right makes chained conditionals group as C does.
      Conditional(depth - 1);
    }
  }

  void Assignment(int depth) {
    if (depth > 0 && Chance(12)) {
      static const std::array<const char*, 11> ops = {
          " = ", " += ", " -= ", " *= ", " /= ", " %= ", " <<= ", " >>= ", " &= ", " ^= ", " |= "};
      // The left side is a unary expression, as the C grammar demands; it need not be assignable.
      Unary(depth - 1);
      out_ += Pick(ops);
      Assignment(depth - 1);
    } else {
      Conditional(depth);
    }
  }

  void Expression(int depth) {
    Assignment(depth);
    if (depth > 0 && Chance(3)) {
      out_ += ", ";
      Assignment(depth - 1);
    }
  }

  // Declarations.
  void Specifiers(bool allowStorage) {
    static const std::array<const char*, 16> types = {
        "int",   "unsigned int", "char",     "unsigned char", "long",       "unsigned long", "short",       "double",
        "float", "signed char",  "long int", "void",          "const char", "volatile int",  "UserDefined", "int"};
    // Fields, parameters and typedefs pass false, as a storage class drawn from this list would
    // not fit there.
    if (allowStorage && Chance(20)) {
      static const std::array<const char*, 4> storage = {"static ", "extern ", "register ", "auto "};
      out_ += Pick(storage);
    }
    if (Chance(12)) {
      out_ += "struct ";
      Name();
    } else {
      const char* type = Pick(types);
      out_ += type;
      // UserDefined is the only entry starting with a capital U; it becomes UserDefined1 to
      // UserDefined9.
      if (type[0] == 'U') Number(1 + Next() % 9);
    }
  }

  void Declarator(bool abstractAllowed = false) {
    int pointers = Chance(30) ? 1 + Below(2) : 0;
    for (int i = 0; i < pointers; ++i) out_ += Chance(10) ? "* const " : "*";
    // Stopping after the stars leaves an unnamed parameter, such as char *.
    if (abstractAllowed && Chance(20)) return;
    Name();
    if (Chance(12)) {
      out_ += '[';
      if (Chance(80)) Number(1 + Next() % 256);
      out_ += ']';
    }
  }

  void Initializer(int depth) {
    if (depth > 0 && Chance(15)) {
      out_ += "{ ";
      for (int i = 0, n = 1 + Below(4); i < n; ++i) {
        if (i) out_ += ", ";
        Initializer(depth - 1);
      }
      out_ += Chance(30) ? ", }" : " }";
    } else {
      // Commas separate initializers, so a comma expression must not appear here.
      Assignment(2);
    }
  }

  void Declaration(int depth, bool global) {
    Indent(depth);
    Specifiers(true);
    out_ += ' ';
    for (int i = 0, n = Chance(25) ? 2 + Below(2) : 1; i < n; ++i) {
      if (i) out_ += ", ";
      Declarator();
      if (Chance(global ? 40 : 55)) {
        out_ += " = ";
        Initializer(2);
      }
    }
    out_ += ";\n";
  }

  void GlobalVariable() { Declaration(0, true); }

  void RecordDefinition() {
    out_ += Chance(80) ? "struct " : "union ";
    Name();
    out_ += '_';
    Number(serial_);
    out_ += " {\n";
    for (int i = 0, n = 2 + Below(6); i < n; ++i) {
      Indent(1);
      Specifiers(false);
      out_ += ' ';
      Declarator();
      if (Chance(10)) {
        out_ += " : ";
        Number(1 + Next() % 8);
      }
      out_ += ";\n";
    }
    out_ += "}";
    if (Chance(30)) {
      out_ += ' ';
      Name();
    }
    out_ += ";\n";
  }

  void EnumDefinition() {
    out_ += "enum ";
    Name();
    out_ += '_';
    // The serial keeps tags distinct even when Name repeats itself.
    Number(serial_);
    out_ += " { ";
    for (int i = 0, n = 2 + Below(6); i < n; ++i) {
      if (i) out_ += ", ";
      // Enumerators share one scope across enums in C, so the serial is part of their names:
      // declaration 12 gives E12_0, E12_1 and so on.
      out_ += "E";
      Number(serial_);
      out_ += '_';
      Number(i);
      if (Chance(30)) {
        out_ += " = ";
        // C takes a conditional expression here, not an assignment.
        Conditional(1);
      }
    }
    out_ += " };\n";
  }

  void Parameters() {
    int n = Below(5);
    if (n == 0) {
      out_ += Chance(50) ? "void" : "";
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (i) out_ += ", ";
      Specifiers(false);
      out_ += ' ';
      Declarator(true);
    }
    // Reached only when at least one parameter precedes the ellipsis.
    if (Chance(5)) out_ += ", ...";
  }

  void Prototype() {
    if (Chance(30)) out_ += "extern ";
    Specifiers(false);
    out_ += ' ';
    if (Chance(20)) out_ += '*';
    Name();
    out_ += '(';
    Parameters();
    out_ += ");\n";
  }

  void TypedefDeclaration() {
    out_ += "typedef ";
    Specifiers(false);
    out_ += " *";
    Name();
    out_ += "_t;\n";
  }

  void FunctionDefinition() {
    if (Chance(25)) out_ += "static ";
    Specifiers(false);
    out_ += '\n';
    Name();
    out_ += '_';
    Number(serial_);
    out_ += '(';
    Parameters();
    out_ += ")\n";
    Compound(0, 3);
  }

  void Compound(int depth, int nesting) {
    Indent(depth);
    out_ += "{\n";
    int declarations = Chance(70) ? Below(5) : 0;
    // Declarations all come before the first statement, the order older C requires.
    for (int i = 0; i < declarations; ++i) Declaration(depth + 1, false);
    for (int i = 0, n = 1 + Below(nesting > 1 ? 8 : 4); i < n; ++i) Statement(depth + 1, nesting);
    Indent(depth);
    out_ += "}\n";
  }

  void Statement(int depth, int nesting) {
    int pick = Below(100);
    // Folds the draw into comments, expressions and returns, so no further body is opened: 85, a
    // switch, becomes 35, an expression. This is what ends statement recursion.
    if (nesting <= 0) pick = pick % 50;
    if (pick < 4) {
      Comment(depth);
      // A comment is no statement, so a real one must follow; otherwise an unbraced body could be
      // empty.
      Statement(depth, nesting);
    } else if (pick < 42) {
      Indent(depth);
      Expression(4);
      out_ += ";\n";
    } else if (pick < 50) {
      Indent(depth);
      out_ += "return";
      if (Chance(80)) {
        out_ += ' ';
        Expression(3);
      }
      out_ += ";\n";
    } else if (pick < 66) {
      Indent(depth);
      out_ += "if (";
      Expression(3);
      out_ += ")\n";
      Body(depth, nesting - 1);
      // After an unbraced inner if without an else, this else belongs to that inner if, whatever
      // the indentation suggests.
      if (Chance(40)) {
        Indent(depth);
        out_ += "else\n";
        Body(depth, nesting - 1);
      }
    } else if (pick < 74) {
      Indent(depth);
      out_ += "for (";
      Name();
      out_ += " = 0; ";
      Name();
      out_ += " < ";
      Name();
      out_ += "; ";
      Name();
      out_ += "++)\n";
      Body(depth, nesting - 1);
    } else if (pick < 80) {
      Indent(depth);
      out_ += "while (";
      Expression(3);
      out_ += ")\n";
      Body(depth, nesting - 1);
    } else if (pick < 83) {
      Indent(depth);
      out_ += "do\n";
      Compound(depth, nesting - 1);
      Indent(depth);
      out_ += "while (";
      Expression(2);
      out_ += ");\n";
    } else if (pick < 88) {
      Indent(depth);
      out_ += "switch (";
      Name();
      out_ += ") {\n";
      for (int i = 0, n = 1 + Below(4); i < n; ++i) {
        Indent(depth);
        out_ += "case ";
        Number(Next() % 100);
        out_ += ":\n";
        Statement(depth + 1, nesting - 1);
        Indent(depth + 1);
        out_ += "break;\n";
      }
      Indent(depth);
      out_ += "default:\n";
      Statement(depth + 1, nesting - 1);
      Indent(depth);
      out_ += "}\n";
    } else if (pick < 94) {
      Compound(depth, nesting - 1);
    } else if (pick < 96) {
      Indent(depth);
      out_ += Chance(50) ? "break;\n" : "continue;\n";
    } else if (pick < 98) {
      Indent(depth);
      out_ += "goto done;\n";
    } else {
      out_ += "done:\n";
      // A label needs a statement after it, even at the end of a block.
      Statement(depth, nesting - 1);
    }
  }

  void Body(int depth, int nesting) {
    // Braces line up with the controlling statement, while a single statement goes one step
    // deeper.
    if (Chance(60))
      Compound(depth, nesting);
    else
      Statement(depth + 1, nesting);
  }

  std::string& out_;
  uint32_t state_;
  uint32_t serial_ = 0;
};

}  // namespace

// Length is checked only between declarations, so the text is at least targetBytes long and ends
// after a complete one; a target of 0 gives an empty string.
std::string GenerateCText(std::size_t targetBytes, uint32_t seed) {
  std::string text;
  // The extra room is meant for the last declaration's overshoot; a longer one just makes the
  // string grow.
  text.reserve(targetBytes + 4096);
  Generator g(text, seed);
  while (text.size() < targetBytes) g.ExternalDeclaration();
  return text;
}
