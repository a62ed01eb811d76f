#include "vnbase/util/exception.h"

namespace Exception {

String Base::GetDescription() const {
    // A throw site never set has a null file; it reads as empty text.
    const String file = sourceFile.IsNull() ? String("") : sourceFile;
    String site = String("%1 (%2): Thrown, GetLastError(): %3\n")
                      .Arg(file)
                      .Arg(String::FromInt(line))
                      .Arg(String::FromUInt(lastError));
    return String("Base:\n\t") + message + "\n\t" + site;
}

void Base::SetThrowSite(String sourceFile, int32_t line, uint32_t lastError) {
    this->sourceFile = std::move(sourceFile);
    this->line = line;
    this->lastError = lastError;
}

}  // namespace Exception

namespace Util::Exception {

String DataStreamIO::GetDescription() const {
    return Base::GetDescription() + "\nDataStreamIO\n";
}

String TabDelimitedValuesParse::GetDescription() const {
    return Base::GetDescription() + "\nTabDelimitedValuesParse\n";
}

}  // namespace Util::Exception
