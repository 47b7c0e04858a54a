#pragma once
namespace Tovrin {

// Objects driven by an update manager instead of their own per-frame callback.
class IUpdateable {
public:
    virtual ~IUpdateable() = default;
    virtual void UpdateMe() = 0;
};

}  // namespace Tovrin
