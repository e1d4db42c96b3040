// KsExcept: the parser runtime's one exception class and its coded messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// Error codes of the runtime. Codes 1, 3 and 12 are unused.
enum KsErrorCode : uint8_t {
  ksErrOpenTable = 0,          // scanner table data cannot be opened
  ksErrOutOfMemory = 2,        // no memory for a large table block
  ksErrInvalidTable = 4,       // scanner table or expression-list block malformed
  ksErrMissingLexParts = 5,    // scanner made without table or consumer
  ksErrListIndex = 6,          // expression list index out of range
  ksErrNoTop = 7,              // top of an empty stack
  ksErrPopEmpty = 8,           // pop of an empty stack
  ksErrInvalidToken = 9,       // input matches no token
  ksErrYaccTableMissing = 10,  // parser made without table
  ksErrLexerMissing = 11,      // parser reads without a scanner
  ksErrYaccTableRead = 13,     // parser table magic wrong
  ksErrYaccTableTooBig = 14,   // parser table's fixed part above 65,535 bytes
  ksErrParseFailed = 15,       // missing goto or unknown action
  ksErrReadPastEof = 16,       // lexeme read after end of input
  ksErrElementIndex = 17,      // ElementFromProduction index outside the stack
  ksErrSyncNoToken = 18,       // error recovery found no sync token
  ksErrSyncEof = 19,           // error recovery ran into a stop
};

// The message texts, one per code. Formatted ones take the arguments named
// beside them.
namespace KsMsg {
inline constexpr const char* OpenTable = "KsLex0101e: Error opening file, %s";  // table name
inline constexpr const char* OutOfMemory = "KsLex1000e: Out of memory";
inline constexpr const char* InvalidTable = "KsLex0104e: Invalid table, %s";  // table name
inline constexpr const char* MissingLexParts = "KsLex0107e: Table or consumer missing, required";
inline constexpr const char* ListIndex = "KsLex0106e: Invalid expression list index, %ld";  // index
inline constexpr const char* NoTop = "KsLifo0002e: No top, stack empty";
inline constexpr const char* PopEmpty = "KsLifo0004e: Cannot pop empty stack";
inline constexpr const char* InvalidToken =
    "KsLex0105e: Invalid token, Line %ld, Offset %ld, %s";  // line, offset, text
inline constexpr const char* YaccTableMissing = "KsYacc0109e: Table missing, required";
inline constexpr const char* LexerMissing = "KsYacc0110e: Lexer missing, required";
inline constexpr const char* YaccTableRead = "KsYacc0111e: Error reading table, %s";  // table name
inline constexpr const char* YaccTableTooBig = "KsYacc0112e: Table too big";
inline constexpr const char* ParseFailed = "KsYacc0102e: Parse failed, invalid table";
inline constexpr const char* ReadPastEof = "KsYacc0103e: Attempted read past eof";
inline constexpr const char* ElementIndex = "KsYacc0108e: Invalid index on ElementFromxxx";
inline constexpr const char* SyncNoToken = "KsYacc0105e: SyncErr failed, no valid token";
inline constexpr const char* SyncEof = "KsYacc0106e: SyncErr failed, eof";
}  // namespace KsMsg

// A runtime failure: a one-byte code beside a message of at most 255
// characters. The message is fixed at construction; formatted forms accept
// "%s" and "%ld" placeholders, filled in order, and cut the result at 255
// characters whatever the inserted text.
class KsException : public std::exception {
 public:
  static constexpr std::size_t MaxMessageLength = 255;

  // Failures are rare: making one stays out of line (and out of the way),
  // so that the loops that can raise one keep their fast code small.

  // The message unchanged (still cut at 255 characters).
  [[gnu::cold, gnu::noinline]] KsException(uint8_t code, const char* message);

  // Format with one "%s": a zero-terminated text (none is taken as empty).
  [[gnu::cold, gnu::noinline]] static KsException CreateFmtStr(uint8_t code, const char* format, const char* argument);
  // Format with one "%ld": a signed 32-bit integer.
  [[gnu::cold, gnu::noinline]] static KsException CreateFmtLong(uint8_t code, const char* format, int32_t argument);
  // Format with "%ld", "%ld", "%s": line, offset and the first `length`
  // characters of `text` (which need not be terminated).
  [[gnu::cold, gnu::noinline]] static KsException CreateFmtLexeme(uint8_t code, const char* format, int32_t line,
                                                                  int32_t offset, const char* text, std::size_t length);

  uint8_t Code;

  const char* what() const noexcept override { return fMessage.c_str(); }
  const std::string& Message() const noexcept { return fMessage; }

 private:
  KsException(uint8_t code, std::string message);
  std::string fMessage;
};
