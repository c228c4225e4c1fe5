// The result of one step of a piece of work: its value, or what ends the work (a send's
// SendFailure, a print job's end).
#pragma once

#include <utility>
#include <variant>

namespace tamsel::hub {

struct SendFailure;

template <class T, class Failure = SendFailure>
class OrFailure {
public:
    OrFailure(T value) : v_(std::move(value)) {}
    OrFailure(Failure failure) : v_(std::move(failure)) {}
    explicit operator bool() const { return v_.index() == 0; }
    T& operator*() { return std::get<0>(v_); }
    const T& operator*() const { return std::get<0>(v_); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    const Failure& failure() const { return std::get<1>(v_); }

private:
    std::variant<T, Failure> v_;
};

}  // namespace tamsel::hub
