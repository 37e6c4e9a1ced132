#pragma once

#include <string>
#include <vector>

// The words of a search as typed: split at white space, except inside
// double quotes, which keep a phrase together. Each word comes folded
// (text_fold), once, in the order typed; empty words are dropped.
std::vector<std::string> SearchWords(const std::string& typed);
