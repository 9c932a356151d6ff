#pragma once

#include <QLibrary>
#include <QString>

#include <optional>

// A shared library that the program opens the first time it needs it instead of linking it, so that a
// run that never uses it neither loads nor maps it, nor pays for its relocations at start-up. Its
// functions are looked up by name into a table of pointers; a library that is missing, or lacks one
// of the functions, is not used at all.
class OnDemandLibrary
{
public:
    // fileName: the name the system's loader finds the library by (its soname, its DLL's name).
    explicit OnDemandLibrary(const QString &fileName) : library_(fileName) {}

    [[nodiscard]] bool load() { return library_.isLoaded() || library_.load(); }
    [[nodiscard]] QString errorString() const { return library_.errorString(); }

    // Points `function` at the library's function of that name; false when it has none.
    template <typename Function>
    bool resolve(Function &function, const char *name)
    {
        function = reinterpret_cast<Function>(library_.resolve(name));
        return function != nullptr;
    }

private:
    QLibrary library_;
};

// A table of a library's functions is a struct with one member per function, named as the function
// and declared with SPARVANE_LIBRARY_FUNCTION; the same list of names, given to
// SPARVANE_RESOLVE_LIBRARY_FUNCTION, fills it (see openLibraryTable).
#define SPARVANE_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
#define SPARVANE_RESOLVE_LIBRARY_FUNCTION(name) &&library.resolve(table.name, #name)

// The library opened and its table filled by fill(library, table), or nothing when the library cannot
// be opened or lacks a function. Kept in a function's static, it is done once per process.
template <typename Table, typename Fill>
std::optional<Table> openLibraryTable(const QString &fileName, Fill fill)
{
    // QLibrary leaves the library loaded when it goes: it stays for as long as the process, as a
    // linked one would, and the table's pointers stay good.
    OnDemandLibrary library(fileName);
    Table table;
    if (!library.load() || !fill(library, table))
        return std::nullopt;
    return table;
}
