#include "platform/initial_controls.h"

#include "platform/controls.h"

const std::map<std::string, std::string>& initialEditTexts()
{
    static const std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> t = {
            {"EDITCHO", "1"},
            {"EDITXRMIN", "-10"}, {"EDITXRMAX", "10"}, {"EDITXRSTEP", "0.01"},
            {"EDITXIMAX", "10"}, {"EDITXISTEP", "0.01"},
            {"EDITFXMIN", "-10"}, {"EDITFXMAX", "10"}, {"EDITFXSTEP", "0.01"},
            {"EDITFXMAG", "0.0001"},
            {"EDITDD", ""}, {"EDITFN", ""},
        };
        for (int i = 0; i <= 10; ++i)
            t.emplace(controlName("EDITC", i), "0");
        for (int k = 1; k <= 10; ++k)
            for (const char* column : {"EDITR", "EDITI", "EDITM"})
                t.emplace(controlName(column, k), "0");
        return t;
    }();
    return texts;
}

const std::map<std::string, int>& initialCheckStates()
{
    static const std::map<std::string, int> states = {
        {"RADIO1", 1}, {"RADIO2", 0}, {"CHECK1", 0}, {"CHECK2", 0},
    };
    return states;
}
