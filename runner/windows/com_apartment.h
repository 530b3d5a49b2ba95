#pragma once

// Enters the calling thread into a single-threaded COM apartment for the object's lifetime.
// Main thread only.
class ComApartment final
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool m_entered = false;
};
