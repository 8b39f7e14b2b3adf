#include "DataModel.h"

DataModel* DataModel::shareDataSource()
{
    // A function-local static is initialised once, thread-safely.
    static DataModel instance;
    return &instance;
}
