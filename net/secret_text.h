#pragma once

#include <string>

// A passphrase, wiped from memory wherever a copy of it ends rather than left for whatever is
// given the same memory next.
class SecretText {
  public:
    SecretText() = default;
    explicit SecretText(std::string sText) : sText_(std::move(sText)) {}
    SecretText(const SecretText&) = default;
    SecretText& operator=(const SecretText& other) {
        if (this != &other) {
            Wipe();
            sText_ = other.sText_;
        }
        return *this;
    }
    ~SecretText() { Wipe(); }

    const std::string& Text() const { return sText_; }
    bool Empty() const { return sText_.empty(); }

  private:
    void Wipe() {
        volatile char* const bytes = sText_.data();
        for (std::size_t i = 0; i < sText_.size(); ++i)
            bytes[i] = 0;
        sText_.clear();
    }

    std::string sText_;
};
