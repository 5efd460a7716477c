// The settings card's size (kept under the layout key "settingsSize", read once when the page
// starts) and its position, which is not kept: null until the card has been centred.
import { loadLayout, saveLayout } from '$lib/state/layout';
import { DEFAULT_CARD_SIZE, type CardSize, type Point } from './cardGeometry';

export const card = $state({
  size: loadLayout<CardSize>('settingsSize', { ...DEFAULT_CARD_SIZE }),
  position: null as Point | null,
});

export function saveCardSize(): void {
  saveLayout('settingsSize', $state.snapshot(card.size));
}

export function resetCardSize(): void {
  card.size = { ...DEFAULT_CARD_SIZE };
  saveCardSize();
}
