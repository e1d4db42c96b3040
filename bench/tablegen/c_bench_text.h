// What the scan-and-parse benchmarks share: one generated C text of 20 MB and
// a parser whose reduce step only makes the element the driver needs.
#pragma once

#include <string>

#include "KsYaccU.h"
#include "c_text_generator.h"

inline const std::string& Text()
{
    static const std::string text = GenerateCText(20u << 20, 1);
    return text;
}

class SilentParser final : public KsYacc {
public:
    using KsYacc::KsYacc;
    KsYaccElementRef Reduce(int32_t, int32_t) override { return NewElement(); }
};
