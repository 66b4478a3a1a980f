#pragma once

#include <optional>
#include <string>
#include <utility>

// A value, or the reason there is none, in words a user can act on.
template <class T> class Result {
public:
    Result(T value) : _value(std::move(value)) {}
    static Result failure(std::string error) { return Result(std::nullopt, std::move(error)); }

    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *_value; }
    T& value() { return *_value; }
    const T& operator*() const { return *_value; }
    const T* operator->() const { return &*_value; }
    const std::string& error() const { return _error; }

private:
    Result(std::optional<T> value, std::string error)
        : _value(std::move(value)), _error(std::move(error)) {}
    std::optional<T> _value;
    std::string _error;
};

// The outcome of an operation that yields nothing but may fail.
class Status {
public:
    static Status success() { return Status(); }
    static Status failure(std::string why) { return Status(std::move(why)); }

    bool ok() const { return _error.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return _error; } // empty on success

private:
    Status() = default;
    explicit Status(std::string why) : _error(std::move(why)) {}
    std::string _error;
};

// The outcome of an operation that yields nothing but may fail in ways the caller tells
// apart: the error is a value of the caller's type (a kind and words, for instance).
template <class E> class Outcome {
public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(E why) { return Outcome(std::move(why)); }

    bool ok() const { return !_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const { return *_error; } // only on failure

private:
    Outcome() = default;
    explicit Outcome(E why) : _error(std::move(why)) {}
    std::optional<E> _error;
};
