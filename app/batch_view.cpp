#include "app/batch_view.h"

void BatchView::BlockReceived(std::string_view bytes, std::u16string_view) {
    ++iBlocks_;
    if (output_ != nullptr) output_->Write(bytes);
}
