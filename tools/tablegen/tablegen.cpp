#include "tablegen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tablegen {

std::string Where(const std::string& file, int line, const std::string& reason)
{
    if (line > 0)
        return file + ":" + std::to_string(line) + ": " + reason;
    return file + ": " + reason;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error(Where(path, 0, std::string("cannot open: ") + std::strerror(errno)));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw Error(Where(path, 0, "read failed"));
    return bytes.str();
}

void WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    // The process id keeps two runs writing the same target from sharing a temporary file.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw Error(Where(path, 0, std::string("cannot create: ") + std::strerror(errno)));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Forces buffered bytes out, so a full disk shows in the stream state before the rename.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            throw Error(Where(path, 0, "write failed"));
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first, because remove may change errno.
        int err = errno;
        std::remove(temp.c_str());
        throw Error(Where(path, 0, std::string("cannot replace: ") + std::strerror(err)));
    }
}

}  // namespace tablegen
