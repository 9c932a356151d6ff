#pragma once

#include "contacts_store.h"

#include <QString>

// A message box's worth of words: its title and its text.
struct StoreMessage
{
    QString title;
    QString text;
};

// The words the operator reads when the contacts store refuses a request.
[[nodiscard]] StoreMessage storeMessage(const StoreProblem &problem);
