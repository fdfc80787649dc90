#include "platform/controls.h"

std::string controlName(const char* prefix, int number)
{
    std::string name(prefix);
    name.push_back(static_cast<char>('0' + number / 10 % 10));
    name.push_back(static_cast<char>('0' + number % 10));
    return name;
}
