// A port list for tests: the entries a test sets, counting how often it is asked.
#pragma once

#include <vector>

#include "../port_list.h"

namespace qv {

class FakePortLister final : public PortLister {
public:
    std::vector<PortEntry> ListPorts() override {
        ++calls;
        return entries;
    }

    std::vector<PortEntry> entries;
    int calls = 0;
};

}  // namespace qv
