import type { Handle } from '@sveltejs/kit';

// No script preload links in the page shell: WebKitGTK would fetch those modules twice.
export const handle: Handle = ({ event, resolve }) =>
  resolve(event, { preload: ({ type }) => type === 'css' || type === 'font' });
