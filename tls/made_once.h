#pragma once

#include <type_traits>

// What OpenSSL makes once for the whole run (an index, a method), kept from the first time it is
// made. When making it failed, memory ran out: it is made again the next time it is asked for,
// by the next session, rather than failing every session after.
// Each caller passes a lambda of its own, whose type gives it a kept value of its own (a function
// pointer would share one with every other function of its type).
template <typename Make, typename Made = std::invoke_result_t<Make>>
Made MadeOnce(Make make, Made failed = Made{}) {
    static Made made = failed;
    if (made == failed) made = make();
    return made;
}
