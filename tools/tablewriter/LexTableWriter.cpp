/*
 * Serialises scanner state lists into a binary table and puts finished bytes on disk. WriteTable
 * emits a header and then one block per list; WriteBlock validates its list before sizing and
 * filling the block, so a refused list yields no bytes. Faults in a list are thrown as
 * LexTableWriteError, while file trouble is a plain runtime_error.
 */
#include "LexTableWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "KsLexU.h"

namespace {

// Stores the low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
// The four bytes at the offset must already exist.
void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw LexTableWriteError(what);
}

// Refuses what the loader would refuse or misread: targets outside the list,
// inverted or unordered ranges, and a start state that ignores or ends at a
// context mark (the scanner could not make progress from it).
void CheckList(const LexListDesc& list) {
  const auto states = static_cast<int64_t>(list.States.size());
  Check(states > 0, "an expression list needs at least its start state");
  Check((list.States[0].Flags & (KsLexFlag::Ignore | KsLexFlag::EndAtContext)) == 0,
        "the start state may not carry the ignore or end-at-context flag");
  for (int64_t s = 0; s < states; ++s) {
    const auto& row = list.States[s].Row;
    bool first = true;
    int32_t lastHigh = 0;
    for (const LexRange& r : row) {
      const std::string where =
          "state " + std::to_string(s) + ", range " + std::to_string(r.Low) + ".." + std::to_string(r.High);
      Check(r.Next >= 0 && r.Next < states, where + ": next state " + std::to_string(r.Next) + " outside the list");
      // The -1 range stands outside the ordering: it may appear anywhere in a row and does not
      // touch lastHigh.
      if (r.Low == -1 || r.High == -1) {
        Check(r.Low == -1 && r.High == -1, where + ": the -1 range must be -1..-1");
        continue;
      }
      Check(r.Low >= 0 && r.Low <= r.High, where + ": range inverted or negative");
      // The first flag lets a row begin at 0, which would otherwise fail against the initial
      // lastHigh of 0.
      Check(first || r.Low > lastHigh, where + ": ranges out of order or overlapping");
      first = false;
      lastHigh = r.High;
    }
  }
}

}  // namespace

// Lays out header, records, a table of row offsets, then the rows, each a count followed by its
// ranges. Offsets count from the start of the block.
std::vector<uint8_t> LexTableWriter::WriteBlock(const LexListDesc& list) {
  CheckList(list);
  const std::size_t states = list.States.size();
  const std::size_t records = KsLexBlockHeaderSize;
  const std::size_t rowTable = records + states * KsLexRecordSize;
  std::size_t size = rowTable + states * 4;
  for (const auto& s : list.States) size += 4 + s.Row.size() * KsLexEntrySize;
  // Sizes and offsets are 32-bit fields, so the total has to fit a signed 32-bit value.
  Check(size <= 0x7FFFFFFF, "expression list too large for the format");

  std::vector<uint8_t> out(size, 0);
  Put32(out, 0, static_cast<uint32_t>(KsLexMagic));
  Put32(out, 4, static_cast<uint32_t>(size));
  Put32(out, 40, static_cast<uint32_t>(states));
  Put32(out, 44, static_cast<uint32_t>(size));
  Put32(out, 48, static_cast<uint32_t>(rowTable));
  Put32(out, 52, static_cast<uint32_t>(records));

  // Rows follow the offset table directly. With two states the first row starts 8 bytes after
  // rowTable, and if it holds 3 ranges the second starts 4 + 3 * KsLexEntrySize bytes later. These
  // steps must match the size computed above.
  std::size_t row = rowTable + states * 4;
  for (std::size_t s = 0; s < states; ++s) {
    const LexStateDesc& st = list.States[s];
    const std::size_t rec = records + s * KsLexRecordSize;
    Put32(out, rec + 0, static_cast<uint32_t>(st.Token));
    Put32(out, rec + 4, static_cast<uint32_t>(st.ListIndex));
    Put32(out, rec + 8, static_cast<uint32_t>(st.Flags));
    Put32(out, rowTable + s * 4, static_cast<uint32_t>(row));
    Put32(out, row, static_cast<uint32_t>(st.Row.size()));
    row += 4;
    for (const LexRange& r : st.Row) {
      Put32(out, row + 0, static_cast<uint32_t>(r.Low));
      Put32(out, row + 4, static_cast<uint32_t>(r.High));
      Put32(out, row + 8, static_cast<uint32_t>(r.Next));
      row += KsLexEntrySize;
    }
  }
  return out;
}

std::vector<uint8_t> LexTableWriter::WriteTable(const std::vector<LexListDesc>& lists) {
  std::vector<uint8_t> out(KsLexTableHeaderSize, 0);
  Put32(out, 0, static_cast<uint32_t>(lists.size()));
  Put32(out, 4, static_cast<uint32_t>(KsLexMagic));
  for (std::size_t i = 0; i < lists.size(); ++i) {
    std::vector<uint8_t> block;
    try {
      block = WriteBlock(lists[i]);
    } catch (const LexTableWriteError& e) {
      // Adds the list number, which WriteBlock does not know.
      throw LexTableWriteError("list " + std::to_string(i) + ": " + e.what());
    }
    // Only here is the number of lists known, so push targets are checked here and not in
    // CheckList.
    for (const auto& s : lists[i].States)
      if (s.Flags & KsLexFlag::Push)
        Check(s.ListIndex >= 0 && static_cast<std::size_t>(s.ListIndex) < lists.size(),
              "list " + std::to_string(i) + ": pushes list " + std::to_string(s.ListIndex) +
                  ", which the table does not have");
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

void WriteFileReplacing(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  namespace fs = std::filesystem;
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The temporary file sits in the target's own folder so that the rename stays within one file
  // system. mkstemp replaces the X characters in place.
  std::string pattern = (dir / (path.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file for " + path.string());
  const fs::path temp = pattern;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A write may take just part of the data, so the loop goes on from done; an interrupted call
    // is retried, and any other result ends it.
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (!(n < 0 && errno == EINTR))
      ok = false;
  }
  ok = ok && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even after an earlier
  // failure.
  ok = (close(fd) == 0) && ok;
  std::error_code ec;
  if (ok) {
    // mkstemp creates the file for its owner alone; this opens it for reading by others before it
    // takes the target's name.
    fs::permissions(
        temp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, ec);
    fs::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) {
    // Removes the temporary file; the target keeps its earlier content, since the rename did not
    // happen.
    fs::remove(temp, ec);
    throw std::runtime_error("cannot write " + path.string());
  }
}
