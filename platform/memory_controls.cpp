#include "platform/memory_controls.h"

#include <stdexcept>

#include "platform/initial_controls.h"

namespace {

std::string upper(const std::string& name)
{
    std::string result = name;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Map deduces as const in the const methods, so the same template returns a read-only reference
// there and a writable one in the setters.
template <class Map>
auto& lookup(Map& map, const std::string& name)
{
    auto found = map.find(upper(name));
    if (found == map.end())
        throw std::invalid_argument("no such control: " + name);
    return found->second;
}

}  // namespace

MemoryControls::MemoryControls() : texts_(initialEditTexts()), states_(initialCheckStates()) {}

std::string MemoryControls::readControlText(const std::string& name) const
{
    return lookup(texts_, name);
}

void MemoryControls::setControlText(const std::string& name, const std::string& text)
{
    lookup(texts_, name) = text;
}

int MemoryControls::readCheckState(const std::string& name) const
{
    return lookup(states_, name);
}

void MemoryControls::setCheckState(const std::string& name, int state)
{
    lookup(states_, name) = state;
}

std::string MemoryControls::checkedOptionName(const std::string& name) const
{
    // The name only selects the group, so RADIO1 and RADIO2 give the same answer. A state other
    // than 1 counts as not checked.
    std::string group = upper(name);
    if (group != "RADIO1" && group != "RADIO2")
        throw std::invalid_argument("no option group: " + name);
    if (states_.at("RADIO1") == 1)
        return "RADIO1";
    if (states_.at("RADIO2") == 1)
        return "RADIO2";
    return "";
}
