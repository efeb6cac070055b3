// A variable set for the life of a scope: the old value comes back when the
// scope ends, by a return or by an exception (a command may throw), so that
// no flag like bFileBusy is left set for good. Not installed.
#pragma once

template <typename T>
class ScopedValue {
public:
    ScopedValue(T& variable, const T& value) : variable(variable), saved(variable)
    {
        variable = value;
    }
    ~ScopedValue() { variable = saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable;
    const T saved;
};
