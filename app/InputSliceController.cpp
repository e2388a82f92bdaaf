#include "app/InputSliceController.h"
#include "app/ProgramFolder.h"

InputSliceController::InputSliceController()
    : inputsFolder (getDocumentsFolder().getChildFile ("inputs"))
{
    inputsFolder.createDirectory();
}
