#pragma once

#include <string>
#include <vector>

#include "standin/Random.h"

// Chinese names, departments and job titles for the sample telephone (UTF-8 texts).
namespace Standin::SampleNames {

struct PersonName {
    std::string name; // UTF-8, such as 张伟
    std::string initials; // pinyin initials in capitals, such as ZW
};

PersonName Person(Random& random);
// A name holding 昞, whose second GBK byte is a backslash.
PersonName PersonWithBackslashByte();

struct Department {
    std::string level1;
    std::string level2;
    std::string level3; // may be empty
};

// The sample company's department tree, flattened to its leaves.
const std::vector<Department>& Departments();
const std::vector<std::string>& Duties();

// A mobile number of 11 digits.
std::string MobileNumber(Random& random);
// A fixed-line number with its area code, digits only.
std::string LandlineNumber(Random& random);

} // namespace Standin::SampleNames
