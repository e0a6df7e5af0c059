// test files: the whole bytes of a native file, and of a file of the sample data named by a CTest variable
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "tests/test_paths.h"

// The whole bytes of a native file; empty when it cannot be read.
inline std::string native_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of the sample data below the folder the variable names (hand-written in the
// checkout, or made by the build); empty when it cannot be read.
inline std::string sample_file(const char* folder_variable, const std::string& name)
{
    return native_file(std::string(test_path(folder_variable)) + "/" + name);
}
