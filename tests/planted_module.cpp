// Stands in for a module that someone planted where kelvaro must never look for its own: if
// it is ever loaded, it says so and ends the run with a status of its own.
#include <cstdio>
#include <cstdlib>

namespace {

[[maybe_unused]] const int kPlanted = [] {
    std::puts("planted module loaded");
    std::exit(42);
    return 0;
}();

}  // namespace
