#include "platform/memory_controls.h"

#include <cstdio>
#include <stdexcept>

namespace {

std::string upper(const std::string& name)
{
    std::string result = name;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

template <class Map>
auto& lookup(Map& map, const std::string& name)
{
    auto found = map.find(upper(name));
    if (found == map.end())
        throw std::invalid_argument("no such control: " + name);
    return found->second;
}

}  // namespace

MemoryControls::MemoryControls()
{
    texts_["EDITCHO"] = "1";
    for (int i = 0; i <= 10; ++i)
        texts_[controlName("EDITC", i)] = std::string(1, '0');
    for (int k = 1; k <= 10; ++k) {
        texts_[controlName("EDITR", k)] = std::string(1, '0');
        texts_[controlName("EDITI", k)] = std::string(1, '0');
        texts_[controlName("EDITM", k)] = std::string(1, '0');
    }
    texts_["EDITXRMIN"] = "-10";
    texts_["EDITXRMAX"] = "10";
    texts_["EDITXRSTEP"] = "0.01";
    texts_["EDITXIMAX"] = "10";
    texts_["EDITXISTEP"] = "0.01";
    texts_["EDITFXMIN"] = "-10";
    texts_["EDITFXMAX"] = "10";
    texts_["EDITFXSTEP"] = "0.01";
    texts_["EDITFXMAG"] = "0.0001";
    texts_["EDITDD"] = "";
    texts_["EDITFN"] = "";
    states_["RADIO1"] = 1;
    states_["RADIO2"] = 0;
    states_["CHECK1"] = 0;
    states_["CHECK2"] = 0;
}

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
    std::string group = upper(name);
    if (group != "RADIO1" && group != "RADIO2")
        throw std::invalid_argument("no option group: " + name);
    if (states_.at("RADIO1") == 1)
        return "RADIO1";
    if (states_.at("RADIO2") == 1)
        return "RADIO2";
    return "";
}
